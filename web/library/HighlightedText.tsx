// A text with the first match of a search query highlighted, built from text
// nodes only: the text is never read as markup.
import { findNormalizedMatch, normalizeArabic } from './search';

export function HighlightedText({ text, query }: { text: string; query: string }) {
  const q = normalizeArabic(query.trim());
  const range = q === '' ? null : findNormalizedMatch(text, q);
  if (!range) return <>{text}</>;
  return (
    <>
      {text.slice(0, range.start)}
      <mark className="rounded-sm bg-yellow-400/30 text-yellow-300">{text.slice(range.start, range.end)}</mark>
      {text.slice(range.end)}
    </>
  );
}
