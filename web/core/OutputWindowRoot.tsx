// An output window's root. The output page that draws the live content is not
// built yet; until it is, an output window shows a black canvas.
export function OutputWindowRoot() {
  return <div style={{ position: 'fixed', inset: 0, background: '#000' }} data-testid="output-root" />;
}
