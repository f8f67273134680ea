// Cutting slides into shorter display units, and the live slide made from a
// unit. Bible and liturgy items are never cut.
import type { LiturgySlide, LiveSlide, Slide, Song, VirtualSlide } from './types';

/**
 * Lines per slide as a whole number ≥ 0. The value comes from settings and
 * scene files; a negative, fractional or non-numeric one must never reach the
 * cutting loop (a fraction or NaN there would never finish a group).
 */
export function normalizeChunkSize(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 1) return 0;
  return Math.floor(value);
}

const isUncutItem = (songId: string) => songId.startsWith('bible-') || songId.startsWith('liturgy-');

/** The song's display units; `vIndex` counts across the whole song. */
export function chunkSongSlides(song: Pick<Song, 'id' | 'slides'>, linesPerSlide: unknown): VirtualSlide[] {
  const n = isUncutItem(song.id) ? 0 : normalizeChunkSize(linesPerSlide);
  const units: VirtualSlide[] = [];
  const push = (slide: Slide, originalIndex: number, id: string, content: string) => {
    const unit: VirtualSlide = { id, content, originalIndex, vIndex: units.length };
    if (slide.slideType !== undefined) unit.slideType = slide.slideType;
    if (slide.background !== undefined) unit.background = slide.background;
    units.push(unit);
  };
  song.slides.forEach((slide, originalIndex) => {
    if (n === 0) return push(slide, originalIndex, slide.id, slide.content);
    const lines = slide.content.split('\n').filter((line) => line.trim() !== '');
    if (lines.length === 0) return push(slide, originalIndex, slide.id, slide.content);
    if (lines.length <= n) return push(slide, originalIndex, slide.id, lines.join('\n'));
    const groups: string[][] = [];
    for (let i = 0; i < lines.length; i += n) groups.push(lines.slice(i, i + n));
    if (groups.length >= 2 && groups[groups.length - 1].length < n) {
      const tail = groups.pop()!;
      groups[groups.length - 1].push(...tail);
    }
    for (const group of groups) push(slide, originalIndex, `${slide.id}-chunk-${units.length}`, group.join('\n'));
    return undefined;
  });
  return units;
}

/** The store values the liturgy record of a slide depends on. */
export interface SlideLiturgySource {
  selectedSongId: string | null;
  selectedSlideIndex: number;
  selectedLiturgySlides: readonly unknown[];
  ephemeralSong: Song | null;
}

/** The liturgy record of a slide of the selected item: liturgy items from their slides, Bible items from the passage. */
export function liturgyOfSlide(state: SlideLiturgySource, slideIndex: number): LiturgySlide | undefined {
  const id = state.selectedSongId;
  if (id === null) return undefined;
  if (id.startsWith('liturgy-')) return (state.selectedLiturgySlides[slideIndex] as LiturgySlide | undefined) ?? undefined;
  if (id.startsWith('bible-')) return state.ephemeralSong?.slides[slideIndex]?.liturgy;
  return undefined;
}

/** The slide with the liturgy record of the selected slide, when there is one. */
export function withSlideLiturgy<T extends Slide | LiveSlide>(state: SlideLiturgySource, slide: T): T {
  const liturgy = liturgyOfSlide(state, state.selectedSlideIndex);
  return liturgy ? { ...slide, liturgy } : slide;
}

/** The live slide for a unit of the selected song. */
export function liveSlideFromUnit(state: SlideLiturgySource, song: Song, unit: VirtualSlide): LiveSlide {
  const source = song.slides[unit.originalIndex];
  const live: LiveSlide = { id: unit.id, content: unit.content };
  if (unit.slideType !== undefined) live.slideType = unit.slideType;
  if (source?.background !== undefined) live.background = source.background;
  if (source?.reference !== undefined) live.reference = source.reference;
  const liturgy = liturgyOfSlide(state, unit.originalIndex);
  if (liturgy) live.liturgy = liturgy;
  return live;
}
