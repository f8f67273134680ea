// Sending the counts of opened built-in hymns to the maker's service is not
// built yet; the operator root starts this in its place and nothing is sent.
export function startSongOpenReporting(): () => void {
  return () => {};
}
