// The numbers shown on the virtual slides of the slide list.
import type { VirtualSlide } from '../library/types';
import type { NumberJump } from './liveStore';
import { verseNumberFromSlideId } from './numberJump';

export { verseNumberFromSlideId };

export type NumberJumpFlag = keyof NumberJump;

export function numberJumpFlagOf(itemId: string): NumberJumpFlag {
  if (itemId.startsWith('bible-')) return 'bible';
  if (itemId.startsWith('liturgy-')) return 'liturgy';
  return 'songs';
}

/**
 * The number of each virtual slide, null for a chorus shown as "ق". With the
 * number jump on, every slide shows its position (a Bible slide its verse);
 * otherwise choruses have no number and the other slides are counted.
 */
export function virtualSlideNumbers(
  itemId: string,
  units: readonly VirtualSlide[],
  sourceSlideIds: readonly string[],
  numberJump: NumberJump,
): (number | null)[] {
  const flag = numberJumpFlagOf(itemId);
  if (numberJump[flag]) {
    return units.map((unit) => {
      if (flag === 'bible') {
        const verse = verseNumberFromSlideId(sourceSlideIds[unit.originalIndex] ?? '');
        if (verse !== null) return verse;
      }
      return unit.vIndex + 1;
    });
  }
  let count = 0;
  return units.map((unit) => (unit.slideType === 'chorus' ? null : ++count));
}

/** Each digit 0-9 replaced by the Arabic-Indic digit of the same value. */
export function toArabicDigits(value: unknown): string {
  return String(value).replace(/[0-9]/g, (d) => '٠١٢٣٤٥٦٧٨٩'[Number(d)]);
}
