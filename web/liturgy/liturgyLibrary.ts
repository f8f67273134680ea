// The liturgy library (its browsing tree, its search entries and the loader of
// the enciphered index) is not built yet. Until it is, loading the tree fails
// plainly, so the start-up load logs it and the liturgy section stays empty.

/** A node of the liturgy library's browsing tree ("lib:" paths). */
export interface LiturgyTreeNode {
  path: string;
  title: string;
  children?: LiturgyTreeNode[];
}

/** An entry the unified search scans. */
export interface LiturgySearchEntry {
  path: string;
  title: string;
}

export async function loadLiturgyTree(): Promise<LiturgyTreeNode[]> {
  throw new Error('the liturgy library is not available yet');
}
