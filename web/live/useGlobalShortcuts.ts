// The operator window's presentation keys are not built yet; the operator
// root mounts this in their place.
export function useGlobalShortcuts(): void {}
