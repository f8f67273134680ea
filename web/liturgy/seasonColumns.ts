// Column keys that pick the variant of the morning service ("baker") and of
// the psalmody for a date. They follow the seasons of the liturgical-day
// classifier but the index spells them differently, and the two column sets
// differ from each other in several details; each key is a name in the index.

import { isKiahk28Year, kiahkFirstWeekday, type CalendarDate, type WeekdayCode } from './copticCalendar';
import {
  ABIB,
  AMSHIR,
  BARAMHAT,
  BASHANS,
  HATOUR,
  KIAHK,
  MESRA,
  THOUT,
  TOBI,
  greatLentDay,
  holyFiftyDay,
  inApostlesSpan,
  inJonahFast,
  kiahkWeek,
  seasonFrame,
  type SeasonFrame,
} from './liturgicalDay';

export type SeasonColumnMode = 'baker' | 'psalmody';

/** The six Sundays of Great Lent by K. */
const GREAT_LENT_SUNDAYS = [9, 16, 23, 30, 37, 44];

function greatLentColumn(k: number, f: SeasonFrame, mode: SeasonColumnMode, r: string, lc: string): string {
  const { c } = f.ctx;
  if (k < 49 && c.m === BARAMHAT && c.d === 29) return `eid_beshara_${lc}`;
  if (k < 49 && c.m === BARAMHAT && c.d === 10) return `elSaleb_${lc}`;
  if (k === 1) return r;
  if (k === 2) return c.m === AMSHIR && c.d === 8 ? `jesus_hakal_${lc}` : r;
  if (k === 3) return 'soom_mon_refaa';
  const sunday = GREAT_LENT_SUNDAYS.indexOf(k);
  // The morning service has one variant for all six Sundays; the psalmody one per Sunday.
  if (sunday >= 0) return mode === 'baker' ? 'soom_kber_week1_sun' : `soom_kber_week${sunday + 1}_sun`;
  if (k === 49) return 'Soom_Friday_khetam';
  if (k === 50) return 'Sabt_azzr';
  if (k === 51) return 'a7d_shaaneen';
  if (mode === 'baker') {
    if (k === 55) return 'thurs ahd';
    if (k === 57) return 'sat nour';
  }
  return `soom_kber_${lc}`;
}

function holyFiftyColumn(k: number, f: SeasonFrame, mode: SeasonColumnMode, lc: string): string {
  const { c, wd } = f.ctx;
  const inEgypt = c.m === BASHANS && c.d === 24;
  if (mode === 'baker') {
    if (inEgypt) {
      const stem = wd === 'Sat' ? 'masr_50_sat' : 'masr_50_days';
      return k > 39 ? `${stem}_after 39` : stem;
    }
    if (k === 2) return 'sham_nessim';
    if (k === 8) return 'sun_toma';
    if (k === 15) return 'kyama_sun_2';
    if (k === 7 || k === 14 || k === 21 || k === 28 || k === 35) return 'sats_50';
    if (k === 40) return 'soud';
    if (k === 50) return 'helol';
    return k > 40 ? `soud_${lc}` : 'kyama_mon';
  }
  if (inEgypt) return `masr_50_${lc}`;
  if (k === 2) return 'sham_nessim';
  if (k === 8) return 'sun_toma';
  // The Sundays of the Fifty after Thomas Sunday, the second to the sixth.
  if (k === 15 || k === 22 || k === 29 || k === 36 || k === 43) return `kyama_sun_${(k - 1) / 7}`;
  if (k === 40) return 'soud';
  if (k === 50) return 'helol';
  return k > 40 ? `soud_${lc}` : `kyama_${lc}`;
}

/** Nativity keys, or null when the day has none; `kiahk28Year` moves the end of the fourth Kiahk week. */
function nativityColumn(d: number, wd: WeekdayCode, kiahk28Year: boolean, mode: SeasonColumnMode, lc: string): string | null {
  const eve = `barmoon_melad_${lc}`;
  const feast = `eid_melad_${lc}`;
  if (kiahk28Year) {
    if (d === 27 || ((d === 25 || d === 26) && wd === 'Fri') || (d === 26 && wd === 'Sat')) return eve;
    if (d === 28 || d === 29) return feast;
  }
  if (d === 28 && wd === 'Fri') return eve;
  if (mode === 'baker' && d === 30 && wd === 'Sun') return `eid_melad_after_${lc}`;
  if ((d === 27 && wd === 'Fri') || (d === 28 && wd === 'Sat')) return eve;
  if (d === 29 && wd === 'Sun') return feast;
  if ((d === 26 && wd === 'Fri') || (d === 27 && wd === 'Sat') || (d === 28 && wd === 'Sun')) return eve;
  return null;
}

function isEpiphanyEve(d: number, wd: WeekdayCode): boolean {
  return (
    (d === 10 && (wd === 'Fri' || wd === 'Sat' || wd === 'Sun')) ||
    (d === 9 && (wd === 'Fri' || wd === 'Sat')) ||
    (d === 8 && wd === 'Fri')
  );
}

/** Stem of a Sunday with a feast of its own, or null. */
function sundayFeastStem(m: number, d: number, mode: SeasonColumnMode): string | null {
  if (m === TOBI) {
    if (d === 6) return 'eid_7etan_';
    if (d === 11) return 'eid_gotas_';
    if (d === 12 && mode === 'baker') return 'eid_after_gotas_';
    if (d === 13) return 'ors_kana_elgalel_';
  }
  if (m === BARAMHAT && d === 10) return 'elSaleb_';
  if (m === BARAMHAT && d === 29) return 'eid_beshara_';
  if (m === TOBI && d >= 1 && d <= 5 && mode === 'baker') return 'eid_melad_after_';
  return null;
}

/** Stem of a feast on the days that reach the last rule, or null. */
function feastStem(m: number, d: number, mode: SeasonColumnMode): string | null {
  if (m === KIAHK && d === 28) return mode === 'baker' ? 'barmoon_melad_' : null;
  if (m === KIAHK && d === 30) return mode === 'baker' ? 'eid_melad_after_' : 'eid_melad_';
  if (m === TOBI) {
    if (d >= 1 && d <= 5) return mode === 'baker' ? 'eid_melad_after_' : 'eid_melad_';
    if (d === 6) return 'eid_7etan_';
    if (d === 11) return 'eid_gotas_';
    if (d === 12) return mode === 'baker' ? 'eid_after_gotas_' : 'eid_gotas_';
    if (d === 10) return 'barmoon_gotas_';
    if (d === 13) return 'ors_kana_elgalel_';
  }
  if (m === AMSHIR && d === 8) return 'jesus_hakal_';
  if (m === BARAMHAT && d === 10) return 'elSaleb_';
  if (m === MESRA && d === 13) return 'tagali_';
  return null;
}

/** The column key of the morning service or the psalmody for a date. */
export function seasonColumnKey(date: CalendarDate, mode: SeasonColumnMode): string {
  const f = seasonFrame(date);
  const { c, wd } = f.ctx;
  const lc = wd.toLowerCase();
  // Every Sunday starts from the first-half Sunday key, whatever the season.
  let r = f.sunday ? 'sanwy_sun_1' : `sanwy_${lc}`;

  // 1. Easter.
  if (f.n === f.easter) return 'kyama_sun';

  // 2. Jonah's fast.
  if (inJonahFast(f)) return c.m === AMSHIR && c.d === 8 ? r : `soom_Younah_${lc}`;

  // 3. The Annunciation and the monthly 29th (the psalmody keeps it in every month).
  if (c.m === BARAMHAT && c.d === 29) r = `eid_beshara_${lc}`;
  if (c.d === 29 && (mode === 'psalmody' || (c.m !== TOBI && c.m !== AMSHIR))) {
    if (f.sunday) r = f.beforeLentAfterNativity ? '29_sun_1' : '29_sun_2';
    else r = `29_${lc}`;
  }

  // 4. Great Lent.
  const lentK = greatLentDay(f);
  if (lentK > 0) return greatLentColumn(lentK, f, mode, r, lc);

  // 5. The Holy Fifty.
  const fiftyK = holyFiftyDay(f);
  if (fiftyK > 0) return holyFiftyColumn(fiftyK, f, mode, lc);

  // 6. The Lord's entry into Egypt.
  if (c.m === BASHANS && c.d === 24) return `jesus_inside_egypt_${lc}`;

  // 7. The Apostles' fast and feast.
  if (inApostlesSpan(f)) {
    if (c.m < ABIB || (c.m === ABIB && c.d <= 4)) return `rosol_soom_${lc}`;
    if (c.m === ABIB && c.d === 5) return `rosol_${lc}`;
  }

  // 8. The Nativity and its eve.
  let kiahkLastBound = 28;
  if (c.m === KIAHK) {
    const kiahk28Year = isKiahk28Year(c.y);
    const key = nativityColumn(c.d, wd, kiahk28Year, mode, lc);
    if (key !== null) return key;
    if (kiahk28Year) kiahkLastBound = 27;
  }

  // 9. Hatour and Kiahk: the Kiahk weeks of the morning service.
  let mondayYear = false;
  let tuesdayYear = false;
  if (c.m === HATOUR || c.m === KIAHK) {
    const firstWeekday = kiahkFirstWeekday(c.y);
    mondayYear = firstWeekday === 'Mon';
    tuesdayYear = firstWeekday === 'Tue';
    if (mode === 'baker') {
      const weekKey = (n: number): string => `kiak_${n}_${lc === 'thu' ? 'thus' : lc}`;
      if (c.m === HATOUR && ((mondayYear && c.d === 30) || (tuesdayYear && c.d >= 29))) return weekKey(1);
      if (c.m === KIAHK) {
        const week = kiahkWeek(c.d, firstWeekday, kiahkLastBound);
        if (week > 0) return weekKey(week);
      }
    }
  }

  // 10. The eve of the Epiphany.
  if (c.m === TOBI && isEpiphanyEve(c.d, wd)) return `barmoon_gotas_${lc}`;

  // 11. The Nayrouz and the Feast of the Cross.
  if (c.m === THOUT && c.d <= 16) return `nayrooz_${lc}`;
  if (c.m === THOUT && c.d <= 19) return `elSaleb_${lc}`;

  // 12. Sundays.
  if (f.sunday) {
    const stem = sundayFeastStem(c.m, c.d, mode);
    if (stem !== null) return stem + lc;
    if (c.m === AMSHIR && c.d === 8) return r;
    // The Sundays that read the Kiahk Sunday lessons keep the running key.
    if (mondayYear && ((c.m === HATOUR && c.d === 30) || (c.m === KIAHK && [7, 14, 21].includes(c.d)))) return r;
    if (tuesdayYear && ((c.m === HATOUR && c.d === 29) || (c.m === KIAHK && [6, 13, 20].includes(c.d)))) return r;
    if (c.m === THOUT && c.d === 22) return r;
    if (c.m === THOUT && c.d === 29) return 'sanwy_sun_2';
  }

  // 13. Every other day.
  if (c.m === KIAHK && c.d === 29) return `eid_melad_${lc}`;
  const stem = feastStem(c.m, c.d, mode);
  if (stem !== null) r = stem + lc;
  if (c.d === 29 && !f.sunday && (mode === 'psalmody' || (c.m !== TOBI && c.m !== AMSHIR))) r = `29_${lc}`;
  return r;
}

export function bakerColumnKey(date: CalendarDate): string {
  return seasonColumnKey(date, 'baker');
}

export function psalmodyColumnKey(date: CalendarDate): string {
  return seasonColumnKey(date, 'psalmody');
}
