// Cleaning pasted rich text before it is stored and shown on projectors,
// phones and remote screens. The text is parsed into an inert document
// (DOMParser), so no handler or resource of the input ever runs or loads while
// it is cleaned; only a small set of formatting elements and attributes stays.

const DROPPED_WITH_CONTENT = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'OBJECT', 'EMBED', 'LINK', 'META', 'TEMPLATE', 'SVG', 'MATH']);
const KEPT_ELEMENTS = new Set([
  'B', 'STRONG', 'I', 'EM', 'U', 'S', 'STRIKE', 'SPAN', 'DIV', 'P', 'BR', 'FONT', 'UL', 'OL', 'LI', 'SUB', 'SUP', 'H1', 'H2', 'H3',
]);
const KEPT_ATTRIBUTES = new Set(['style', 'color', 'face', 'size', 'dir', 'align']);
// image-set() loads pictures without url(), so it is refused too.
const UNSAFE_VALUE_PARTS = ['url(', 'expression(', 'javascript:', 'image-set('];

/**
 * An attribute value as a style engine would read it: CSS escapes ("\75 rl(",
 * "u\rl(") and comments ("u/**\/rl(") are resolved first, so that a hidden
 * "url(" is still seen.
 */
function decodedValue(value: string): string {
  const withoutComments = value.replace(/\/\*[\s\S]*?(\*\/|$)/g, '');
  const unescaped = withoutComments.replace(/\\([0-9a-fA-F]{1,6})\s?|\\([\s\S])/g, (_m, hex: string | undefined, ch: string | undefined) => {
    if (hex !== undefined) {
      const code = Number.parseInt(hex, 16);
      return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '';
    }
    return ch === '\n' ? '' : (ch ?? '');
  });
  return unescaped.toLowerCase().replace(/[\s\u0000]+/g, '');
}

function valueIsSafe(value: string): boolean {
  const plain = value.toLowerCase();
  const decoded = decodedValue(value);
  return !UNSAFE_VALUE_PARTS.some((part) => plain.includes(part) || decoded.includes(part.replace(/\s/g, '')));
}

function cleanChildren(parent: Node): void {
  for (const child of Array.from(parent.childNodes)) cleanNode(child);
}

function cleanNode(node: Node): void {
  if (node.nodeType === Node.COMMENT_NODE) {
    node.parentNode?.removeChild(node);
    return;
  }
  if (node.nodeType !== Node.ELEMENT_NODE) {
    if (node.nodeType !== Node.TEXT_NODE) node.parentNode?.removeChild(node);
    return;
  }
  const element = node as Element;
  const name = element.nodeName.toUpperCase();
  if (DROPPED_WITH_CONTENT.has(name)) {
    element.remove();
    return;
  }
  cleanChildren(element);
  if (!KEPT_ELEMENTS.has(name)) {
    element.replaceWith(...Array.from(element.childNodes));
    return;
  }
  for (const attribute of Array.from(element.attributes)) {
    if (!KEPT_ATTRIBUTES.has(attribute.name.toLowerCase()) || !valueIsSafe(attribute.value)) {
      element.removeAttribute(attribute.name);
    }
  }
}

export function sanitizeRichHtml(html: string): string {
  if (typeof DOMParser === 'undefined') return '';
  const doc = new DOMParser().parseFromString(html, 'text/html');
  cleanChildren(doc.body);
  return doc.body.innerHTML;
}
