// Feeding the phone-remote server from the store and running the phones'
// commands is not built yet; the operator root mounts this in its place.
export function useRemoteSync(): void {}
