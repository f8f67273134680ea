// Sending links clicked in the interface to the system browser is not built
// yet; the operator root mounts this in its place.
export function useExternalLinkInterceptor(): void {}
