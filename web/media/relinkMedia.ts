// Finding the media library's files again after a restart (fresh addresses
// from their paths, marking files that are gone) is not built yet. Until it
// is, the stored records are answered as they are, which is also the answer
// for files without a path.
import type { MediaFile } from './mediaTypes';

export async function relinkMedia(files: MediaFile[]): Promise<MediaFile[]> {
  return files;
}
