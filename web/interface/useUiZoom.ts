// Applying the interface zoom to the operator window's web view (measuring the
// display, following window moves, remembering the applied zoom) is not built
// yet: the hook is mounted in its place and leaves the zoom at 100 %.
export function useUiZoom(): void {}
