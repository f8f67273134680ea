// The page's role, decided once from its own query: an output window's query
// holds the key "outputMode" (with any value, also an empty one).

export function isOutputQuery(search: string): boolean {
  return new URLSearchParams(search).has('outputMode');
}

export const isOutputWindow: boolean = typeof location !== 'undefined' && isOutputQuery(location.search);
