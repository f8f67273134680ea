// The document element's class selects the colour theme and the text scale.

export function setDocumentClass(theme: string, fontSize: string): void {
  if (typeof document === 'undefined') return;
  document.documentElement.className = `theme-${theme} font-scale-${fontSize}`;
}
