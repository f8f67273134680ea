// Turns a civil date into the keys under which the liturgy index and books
// file the day's texts. The keys are shared with the enciphered books, so
// their exact letters (case, spaces, digits) matter as much as the logic.

import {
  dayContext,
  dayNumber,
  isKiahk28Year,
  kiahkFirstWeekday,
  type CalendarDate,
  type DayContext,
  type WeekdayCode,
} from './copticCalendar';

export type LiturgicalKind = '' | 'kyama' | 'a7d_shaaneen' | 'alam' | 'melad' | 'gotas';

/** The day's reading in the lectionary book. */
export type KatamarsRef =
  | { kind: 'ayam'; month: number; day: number }
  | { kind: 'a7ad'; month: number; n: number }
  | { kind: 'lent'; n: number }
  | { kind: 'fifty'; n: number }
  | { kind: 'younan'; n: number };

export interface LiturgicalDay {
  key: string;
  kind: LiturgicalKind;
  label: string;
  katamars: KatamarsRef | null;
  /** 1 to 49 on the days of Great Lent counted from its first Monday, −1 otherwise. */
  lentDay: number;
}

export type LitanySeason = 'zoro3' | 'ahweya' | 'meyah';

// Coptic months by number.
export const THOUT = 1;
export const HATOUR = 3;
export const KIAHK = 4;
export const TOBI = 5;
export const AMSHIR = 6;
export const BARAMHAT = 7;
export const BASHANS = 9;
export const ABIB = 11;
export const MESRA = 12;

/** Weekday names of the Lent labels (Monday spelt with hamza, unlike the day picker's table). */
const LENT_LABEL_WEEKDAYS: Record<WeekdayCode, string> = {
  Mon: 'الأثنين',
  Tue: 'الثلاثاء',
  Wed: 'الأربعاء',
  Thu: 'الخميس',
  Fri: 'الجمعة',
  Sat: 'السبت',
  Sun: 'الأحد',
};

const SUNDAY_WEEK_TEXTS = [
  'الأسبوع الأول',
  'الأسبوع الثانى',
  'الأسبوع الثالث',
  'الأسبوع الرابع',
  'الأسبوع الخامس',
];

const LABEL_NATIVITY = 'عيد الميلاد المجيد';
const LABEL_NATIVITY_EVE = 'برمون الميلاد';
const LABEL_NATIVITY_SECOND_DAY = 'ثاني أيام عيد الميلاد المجيد';
const LABEL_PRESENTATION = 'عيد دخول السيد المسيح الهيكل';
const LABEL_ANNUNCIATION = 'عيد البشارة';
const LABEL_EPIPHANY_EVE = 'برمون عيد الغطاس';
const LABEL_KATAMARS_SUNDAYS = 'قطمارس الآحاد ';

function ayam(month: number, day: number): KatamarsRef {
  return { kind: 'ayam', month, day };
}

function a7ad(month: number, n: number): KatamarsRef {
  return { kind: 'a7ad', month, n };
}

function lent(n: number): KatamarsRef {
  return { kind: 'lent', n };
}

function fifty(n: number): KatamarsRef {
  return { kind: 'fifty', n };
}

/** Book key of a reading: "ayam/4/29", "a7ad/1/3", "lent/12", "fifty/40", "younan/2". */
export function katamarsKey(ref: KatamarsRef | null): string | null {
  if (ref === null) return null;
  switch (ref.kind) {
    case 'ayam':
      return `ayam/${ref.month}/${ref.day}`;
    case 'a7ad':
      return `a7ad/${ref.month}/${ref.n}`;
    case 'lent':
      return `lent/${ref.n}`;
    case 'fifty':
      return `fifty/${ref.n}`;
    case 'younan':
      return `younan/${ref.n}`;
    default: {
      const unknown: never = ref;
      return unknown;
    }
  }
}

/**
 * Day numbers of the movable feasts and seasons of one date, shared by the
 * classifier and the season column keys so both read the seasons alike.
 */
export interface SeasonFrame {
  ctx: DayContext;
  /** Day number of the date. */
  n: number;
  /** Day number of Easter of the date's Gregorian year. */
  easter: number;
  /** On a Sunday. */
  sunday: boolean;
  /** Both `beforeLent` and `afterNativity`. */
  beforeLentAfterNativity: boolean;
}

export function seasonFrame(date: CalendarDate): SeasonFrame {
  const ctx = dayContext(date);
  return {
    ctx,
    n: dayNumber(date),
    easter: dayNumber(ctx.e),
    sunday: ctx.wd === 'Sun',
    beforeLentAfterNativity: ctx.beforeLent && ctx.afterNativity,
  };
}

/** Jonah's fast: Easter − 69 (a Monday) to Easter − 66 (a Thursday). */
export function inJonahFast(f: SeasonFrame): boolean {
  return f.n >= f.easter - 69 && f.n <= f.easter - 66;
}

/** Day of Great Lent counted from `lentStart` as 1 (to 57 on Holy Saturday); 0 outside Lent. */
export function greatLentDay(f: SeasonFrame): number {
  const k = f.n - (f.easter - 57) + 1;
  return k >= 1 && k <= 57 ? k : 0;
}

/** Day of the Holy Fifty counted from Easter Monday as 2 (to 50 on Pentecost); 0 outside. */
export function holyFiftyDay(f: SeasonFrame): number {
  const k = f.n - f.easter + 1;
  return k >= 2 && k <= 50 ? k : 0;
}

/** Easter + 1 to Easter + 99, the span in which the Apostles' fast falls. */
export function inApostlesSpan(f: SeasonFrame): boolean {
  return f.n >= f.easter + 1 && f.n <= f.easter + 99;
}

/** Kiahk week bounds (b1, b2, b3) by the weekday of Kiahk 1. */
const KIAHK_WEEK_BOUNDS: Record<WeekdayCode, readonly [number, number, number]> = {
  Sun: [8, 15, 22],
  Mon: [7, 14, 21],
  Tue: [6, 13, 20],
  Wed: [12, 19, 26],
  Thu: [11, 18, 25],
  Fri: [10, 17, 24],
  Sat: [9, 16, 23],
};

/** The Kiahk week (1 to 4) of a day of Kiahk, or 0 from `lastBound` on. */
export function kiahkWeek(day: number, firstWeekday: WeekdayCode, lastBound: number): number {
  const [b1, b2, b3] = KIAHK_WEEK_BOUNDS[firstWeekday];
  if (day < b1) return 1;
  if (day < b2) return 2;
  if (day < b3) return 3;
  if (day < lastBound) return 4;
  return 0;
}

/** Sunday of the month (1 to 5) by the day of the month. */
function sundayOfMonth(day: number): number {
  return day >= 29 ? 5 : Math.floor((day - 1) / 7) + 1;
}

function weekdayKey(wd: WeekdayCode): string {
  switch (wd) {
    case 'Sat':
      return 'sanwy_sat';
    case 'Sun':
      return 'sanwy_sun';
    case 'Wed':
    case 'Fri':
      return 'sanwy_others';
    default:
      return 'sanwy_days2_fetar';
  }
}

interface GreatLentRow {
  katamars: KatamarsRef | null;
  key?: string;
  kind?: LiturgicalKind;
  label: string;
}

/** Great Lent days with a rule of their own, by K (1 = the Saturday before the first Monday). */
const GREAT_LENT_DAYS: Record<number, GreatLentRow> = {
  1: { katamars: lent(1), label: 'سبت رفاع الصوم الكبير' },
  9: { katamars: lent(9), key: 'soom_kber_week1_sat_sun', label: 'أحد الكنوز من الصوم الكبير' },
  16: { katamars: lent(16), key: 'soom_kber_week2_sat_sun', label: 'أحد التجربة من الصوم الكبير' },
  23: { katamars: lent(23), key: 'soom_kber_week3_sat_sun', label: 'أحد الابن الضال من الصوم الكبير' },
  30: { katamars: lent(30), key: 'soom_kber_week4_sat_sun', label: 'أحد السامرية من الصوم الكبير' },
  37: { katamars: lent(37), key: 'soom_kber_week5_sat_sun', label: 'أحد المخلع من الصوم الكبير' },
  44: {
    katamars: lent(44),
    key: 'soom_kber_week6_sat_sun',
    label: 'أحد التناصير أو المولود أعمى من الصوم الكبير',
  },
  49: { katamars: lent(49), key: 'gomaa_ketam', label: 'جمعة ختام الصوم' },
  50: { katamars: lent(50), key: 'Sabt_azzr', label: 'سبت العازر' },
  51: { katamars: lent(51), key: 'a7d_shaaneen', kind: 'a7d_shaaneen', label: 'أحد الشعانين من الصوم الكبير' },
  52: { katamars: null, kind: 'alam', label: 'الاثنين من البصخة المقدسة' },
  53: { katamars: null, kind: 'alam', label: 'الثلاثاء من البصخة المقدسة' },
  54: { katamars: null, kind: 'alam', label: 'الأربعاء من البصخة المقدسة' },
  55: { katamars: lent(55), key: '7ames_el_ahd', kind: 'alam', label: 'خميس العهد' },
  56: { katamars: null, key: 'gomaa_azema', kind: 'alam', label: 'الجمعة العظيمة' },
};

/** Text of each ordinary week of Great Lent after " من الأسبوع ", by week number. */
const GREAT_LENT_WEEK_TEXTS = [
  '',
  'الأول من الصوم الكبير الكنوز',
  'الثانى من الصوم الكبير التجربة',
  'الثالث من الصوم الكبير الابن الضال',
  'الرابع من الصوم الكبير السامرية',
  'الخامس من الصوم الكبير المخلع',
  'السادس من الصوم الكبير المولود أعمى',
];

function classifyGreatLentDay(day: LiturgicalDay, k: number, f: SeasonFrame): void {
  const { c, wd } = f.ctx;
  if (k >= 3 && k <= 51) day.lentDay = k - 2;

  if (k < 50 && c.m === BARAMHAT && c.d === 29) {
    day.katamars = lent(60);
    day.key = 'eid_beshara';
    day.label = LABEL_ANNUNCIATION;
    return;
  }
  if (k < 49 && c.m === BARAMHAT && c.d === 10) {
    day.katamars = lent(61);
    day.key = 'elSaleb';
    day.label = 'عيد الصليب';
    return;
  }
  if (k === 2) {
    if (c.m === AMSHIR && c.d === 8) {
      day.katamars = ayam(6, 8);
      day.key = 'jesus_hakal';
      day.label = LABEL_PRESENTATION;
    } else {
      day.katamars = lent(2);
      day.key = 'Kabir_Sun_refaa';
      day.label = 'أحد رفاع الصوم الكبير';
    }
    return;
  }
  if (k === 3) {
    // The first Monday shares its key with the last Friday of Lent.
    day.katamars = lent(3);
    day.key = 'gomaa_ketam';
    day.label = `يوم ${LENT_LABEL_WEEKDAYS[wd]} من الأسبوع ${GREAT_LENT_WEEK_TEXTS[1]}`;
    return;
  }
  if (k === 57) {
    day.katamars = lent(57);
    day.key = `sabt_farah_${wd}`;
    day.kind = 'kyama';
    day.label = 'سبت الفرح';
    return;
  }
  const row = GREAT_LENT_DAYS[k];
  if (row !== undefined) {
    day.katamars = row.katamars;
    if (row.key !== undefined) day.key = row.key;
    if (row.kind !== undefined) day.kind = row.kind;
    day.label = row.label;
    return;
  }

  day.katamars = lent(k);
  const weekend = wd === 'Sat' || wd === 'Sun';
  if (k >= 45) {
    // The days before Palm Sunday read as week 7 but keep the key of week 6.
    day.label = `يوم ${LENT_LABEL_WEEKDAYS[wd]} من الأسبوع السابع من الصوم الكبير الشعانين`;
    day.key = 'soom_kber_week6';
    return;
  }
  const week = Math.floor((k - 3) / 7) + 1;
  day.label = `يوم ${LENT_LABEL_WEEKDAYS[wd]} من الأسبوع ${GREAT_LENT_WEEK_TEXTS[week]}`;
  day.key = `soom_kber_week${week}${weekend ? '_sat_sun' : ''}`;
}

function classifyHolyFiftyDay(day: LiturgicalDay, k: number, f: SeasonFrame): void {
  const { c } = f.ctx;
  day.katamars = fifty(k);
  day.kind = 'kyama';
  if (k === 40) {
    day.key = 'soud';
    day.label = 'عيد الصعود';
  } else if (k === 50) {
    day.key = 'helol';
    day.label = 'عيد حلول الروح القدس';
  } else {
    day.label = 'الخمسين المقدسة';
    const key = k < 40 ? 'before_soud' : 'before_helol';
    day.key = c.m === BASHANS && c.d === 24 ? `masr_${key}` : key;
  }
}

/** A dated row of a first-match table; fields left out keep the day's current value. */
interface FeastRow {
  m: number;
  /** First day of the row (and the only one unless `to` is given). */
  d: number;
  to?: number;
  wds?: readonly WeekdayCode[];
  katamars?: KatamarsRef;
  key?: string;
  kind?: LiturgicalKind;
  label?: string;
}

/** The Nativity and its eve in a Kiahk-28 year, first match. */
const KIAHK28_YEAR_NATIVITY_ROWS: readonly FeastRow[] = [
  { m: KIAHK, d: 27, katamars: ayam(4, 28), key: 'barmoon_melad_lastday', kind: 'melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 28, to: 29, katamars: ayam(4, 29), key: 'eid_melad', kind: 'melad', label: LABEL_NATIVITY },
  { m: KIAHK, d: 25, to: 26, wds: ['Fri'], katamars: ayam(4, 28), key: 'barmoon_melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 26, wds: ['Sat'], katamars: ayam(4, 28), key: 'barmoon_melad_sat', label: LABEL_NATIVITY_EVE },
];

/** The Nativity and its eve in every year, first match. */
const NATIVITY_ROWS: readonly FeastRow[] = [
  {
    m: KIAHK,
    d: 28,
    wds: ['Tue', 'Wed', 'Thu', 'Fri'],
    katamars: ayam(4, 28),
    key: 'barmoon_melad_lastday',
    kind: 'melad',
    label: LABEL_NATIVITY_EVE,
  },
  { m: KIAHK, d: 30, wds: ['Sun'], katamars: ayam(4, 30), key: 'eid_melad_after', label: LABEL_NATIVITY_SECOND_DAY },
  { m: KIAHK, d: 27, wds: ['Fri'], katamars: ayam(4, 28), key: 'barmoon_melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 28, wds: ['Sat'], katamars: ayam(4, 28), key: 'barmoon_melad_lastday', kind: 'melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 29, wds: ['Sun'], katamars: ayam(4, 29), key: 'eid_melad', kind: 'melad', label: LABEL_NATIVITY },
  { m: KIAHK, d: 26, wds: ['Fri'], katamars: ayam(4, 28), key: 'barmoon_melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 27, wds: ['Sat'], katamars: ayam(4, 28), key: 'barmoon_melad_sat', label: LABEL_NATIVITY_EVE },
  {
    m: KIAHK,
    d: 28,
    wds: ['Sun'],
    katamars: ayam(4, 28),
    key: 'barmoon_melad_lastday_sun',
    kind: 'melad',
    label: LABEL_NATIVITY_EVE,
  },
];

function epiphanyEve(d: number, wd: WeekdayCode, key: string, kind?: LiturgicalKind): FeastRow {
  return { m: TOBI, d, wds: [wd], katamars: ayam(5, 10), key, kind, label: LABEL_EPIPHANY_EVE };
}

/** The eve of the Epiphany, first match. */
const EPIPHANY_EVE_ROWS: readonly FeastRow[] = [
  epiphanyEve(10, 'Fri', 'barmoon_gotas_lastday', 'gotas'),
  epiphanyEve(9, 'Fri', 'barmoon_gotas'),
  epiphanyEve(10, 'Sat', 'barmoon_gotas_lastday'),
  epiphanyEve(8, 'Fri', 'barmoon_gotas'),
  epiphanyEve(9, 'Sat', 'barmoon_gotas_sat'),
  epiphanyEve(10, 'Sun', 'barmoon_gotas_lastday_sun', 'gotas'),
];

/** Sundays with a feast of their own (the 29th is handled after these). */
const SUNDAY_FEAST_ROWS: readonly FeastRow[] = [
  { m: TOBI, d: 6, katamars: ayam(5, 6), key: 'eid_7etan', label: 'عيد الختان' },
  { m: TOBI, d: 11, katamars: ayam(5, 11), key: 'eid_gotas', kind: 'gotas', label: 'عيد الغطاس' },
  { m: TOBI, d: 12, katamars: ayam(5, 12), key: 'eid_gotas_second_day', label: 'ثاني أيام عيد الغطاس' },
  { m: TOBI, d: 13, katamars: ayam(5, 13), key: 'ors_kana_elgalel', label: 'عرس قانا الجليل' },
  { m: AMSHIR, d: 8, katamars: ayam(6, 8), key: 'jesus_hakal', label: LABEL_PRESENTATION },
  { m: BARAMHAT, d: 10, katamars: ayam(7, 10), key: 'elSaleb', label: 'عيد ظهور الصليب المقدس' },
];

/** Monday to Saturday, first match; the last row is every other day. The reading is always the day's own. */
const WEEKDAY_ROWS: readonly FeastRow[] = [
  { m: KIAHK, d: 28, key: 'barmoon_melad_lastday', kind: 'melad', label: LABEL_NATIVITY_EVE },
  { m: KIAHK, d: 30, key: 'eid_melad_after', label: LABEL_NATIVITY_SECOND_DAY },
  { m: TOBI, d: 1, to: 5, key: 'eid_melad_after' },
  { m: TOBI, d: 6, key: 'eid_7etan', label: 'عيد الختان' },
  { m: TOBI, d: 11, key: 'eid_gotas', kind: 'gotas', label: 'عيد الغطاس' },
  { m: TOBI, d: 12, key: 'eid_gotas_second_day', label: 'ثاني أيام عيد الغطاس' },
  { m: TOBI, d: 10, key: 'barmoon_gotas_lastday', kind: 'gotas', label: LABEL_EPIPHANY_EVE },
  { m: TOBI, d: 13, key: 'ors_kana_elgalel', label: 'عرس قانا الجليل' },
  { m: TOBI, d: 21, label: 'تذكار نياحة السيدة العذراء' },
  { m: AMSHIR, d: 8, key: 'jesus_hakal', label: LABEL_PRESENTATION },
  { m: BARAMHAT, d: 10, key: 'elSaleb', label: 'عيد ظهور الصليب المقدس' },
  { m: BARAMHAT, d: 29, label: LABEL_ANNUNCIATION },
  { m: HATOUR, d: 16, label: 'بدء صوم الميلاد المجيد' },
  { m: HATOUR, d: 17, to: 30, label: 'صوم الميلاد' },
  { m: KIAHK, d: 1, to: 27, label: 'صوم الميلاد' },
];

const ORDINARY_WEEKDAY_LABEL = 'قطمارس الأيام';

function findRow(rows: readonly FeastRow[], m: number, d: number, wd: WeekdayCode): FeastRow | undefined {
  return rows.find(
    (r) => r.m === m && d >= r.d && d <= (r.to ?? r.d) && (r.wds === undefined || r.wds.includes(wd)),
  );
}

function applyRow(day: LiturgicalDay, row: FeastRow): void {
  if (row.katamars !== undefined) day.katamars = row.katamars;
  if (row.key !== undefined) day.key = row.key;
  if (row.kind !== undefined) day.kind = row.kind;
  if (row.label !== undefined) day.label = row.label;
}

/** True when a first-match table has a row for the date, which it then applies. */
function applyFirstMatch(day: LiturgicalDay, rows: readonly FeastRow[], m: number, d: number, wd: WeekdayCode): boolean {
  const row = findRow(rows, m, d, wd);
  if (row === undefined) return false;
  applyRow(day, row);
  return true;
}

/** The 29th that commemorates the Annunciation, the Nativity and the Resurrection. */
function isMonthly29th(c: { m: number; d: number }): boolean {
  return c.d === 29 && c.m !== TOBI && c.m !== AMSHIR;
}

/**
 * The four Kiahk Sundays of a year whose first one falls in Hatour:
 * day of Hatour or Kiahk → Kiahk Sunday reading (1 to 4).
 */
function shiftedKiahkSunday(m: number, d: number, firstSundayInHatour: number): number {
  if (m === HATOUR) return d === firstSundayInHatour ? 1 : 0;
  for (let week = 2; week <= 4; week++) {
    if (d === firstSundayInHatour - 30 + 7 * (week - 1)) return week;
  }
  return 0;
}

/** The occasion key, label and reading of a date. */
export function classifyLiturgicalDay(date: CalendarDate): LiturgicalDay {
  const f = seasonFrame(date);
  const { c, wd } = f.ctx;
  const day: LiturgicalDay = { key: weekdayKey(wd), kind: '', label: '', katamars: null, lentDay: -1 };

  // 1. Fast of the Virgin.
  if (c.m === MESRA && c.d <= 16) {
    day.key = 'soom_stmary';
    if (c.d === 13) {
      day.key = 'eid_tagali';
      day.katamars = ayam(12, 13);
      day.label = 'عيد التجلى';
    } else if (f.sunday) {
      day.key = 'soom_stmary_sun';
      day.katamars = a7ad(12, sundayOfMonth(c.d));
    } else {
      if (wd === 'Sat') day.key = 'soom_stmary_sat';
      day.katamars = ayam(12, c.d);
      if (c.d === 1) day.label = 'صوم السيدة العذراء مريم';
      else if (c.d === 16) day.label = 'عيد صعود جسد السيدة العذراء';
    }
    return day;
  }

  // 2. Easter.
  if (f.n === f.easter) {
    day.key = 'kyama';
    day.kind = 'kyama';
    day.katamars = fifty(1);
    day.label = 'عيد القيامة المجيد';
    return day;
  }

  // 3. Jonah's fast.
  if (inJonahFast(f)) {
    if (c.m === AMSHIR && c.d === 8) {
      day.katamars = ayam(6, 8);
      day.key = 'jesus_hakal';
      day.label = LABEL_PRESENTATION;
    } else {
      day.katamars = { kind: 'younan', n: f.n - (f.easter - 69) + 1 };
      day.key = `soom_Younah_${wd}`;
      day.label = wd === 'Thu' ? 'فصح يونان' : 'صوم يونان';
    }
    return day;
  }

  // 4. The Annunciation, the Sundays of the year and the monthly 29th.
  if (c.m === BARAMHAT && c.d === 29) {
    day.label = LABEL_ANNUNCIATION;
    day.key = f.sunday ? 'eid_beshara_sun' : 'eid_beshara';
  }
  if (day.key === 'sanwy_sun') {
    day.key = f.beforeLentAfterNativity ? 'sanwy_sun_1' : 'sanwy_sun_2';
  }
  if (isMonthly29th(c)) {
    if (f.sunday) day.key = f.beforeLentAfterNativity ? '29_sun_1' : '29_sun_2';
    else day.key = '29';
  }

  // 5. Great Lent.
  const lentK = greatLentDay(f);
  if (lentK > 0) {
    classifyGreatLentDay(day, lentK, f);
    return day;
  }

  // 6. The Holy Fifty.
  const fiftyK = holyFiftyDay(f);
  if (fiftyK > 0) {
    classifyHolyFiftyDay(day, fiftyK, f);
    return day;
  }

  // 7. The Lord's entry into Egypt.
  if (c.m === BASHANS && c.d === 24) {
    day.label = 'عيد دخول السيد المسيح أرض مصر';
    day.katamars = ayam(9, 24);
    day.key = f.sunday ? 'jesus_inside_egypt_sun' : 'jesus_inside_egypt';
    return day;
  }

  // 8. The Apostles' fast and feast.
  if (inApostlesSpan(f)) {
    if (c.m < ABIB || (c.m === ABIB && c.d <= 4)) {
      day.key = wd === 'Sat' ? 'rosol_sat' : f.sunday ? 'rosol_sun' : 'rosol_days';
    } else if (c.m === ABIB && c.d === 5) {
      day.key = f.sunday ? 'eid_rosol_sun' : 'eid_rosol_days';
    }
  }

  // 9. The Nativity and its eve; also where the fourth Kiahk week ends.
  let kiahkLastBound = 28;
  if (c.m === KIAHK) {
    if (isKiahk28Year(c.y)) {
      if (applyFirstMatch(day, KIAHK28_YEAR_NATIVITY_ROWS, c.m, c.d, wd)) return day;
      kiahkLastBound = 27;
    }
    if (applyFirstMatch(day, NATIVITY_ROWS, c.m, c.d, wd)) return day;
  }

  // 10. Hatour and Kiahk: the Kiahk weeks and the Nativity fast.
  let mondayYear = false;
  let tuesdayYear = false;
  if (c.m === HATOUR || c.m === KIAHK) {
    const firstWeekday = kiahkFirstWeekday(c.y);
    mondayYear = firstWeekday === 'Mon';
    tuesdayYear = firstWeekday === 'Tue' && isKiahk28Year(c.y);
    const weekKey = (n: number): string => (wd === 'Sat' ? 'kiak_sat_' : f.sunday ? 'kiak_sun_' : 'kiak_ayam_') + n;
    // In these years the first Kiahk week begins in the last days of Hatour.
    const firstWeekInHatour = c.m === HATOUR && ((mondayYear && c.d === 30) || (tuesdayYear && c.d >= 29));
    if (c.m === KIAHK) {
      const week = kiahkWeek(c.d, firstWeekday, kiahkLastBound);
      if (week > 0) day.key = weekKey(week);
    } else if (firstWeekInHatour) {
      day.key = weekKey(1);
    } else if (c.d >= 16) {
      day.key = wd === 'Sat' ? 'hator_soom_melad_sat' : f.sunday ? 'hator_soom_melad_sun' : 'hator_soom_melad_others';
    }
  }

  // 11. The eve of the Epiphany.
  if (c.m === TOBI && applyFirstMatch(day, EPIPHANY_EVE_ROWS, c.m, c.d, wd)) return day;

  // 12. The Nayrouz and the Feast of the Cross.
  if (c.m === THOUT && c.d <= 19) {
    if (c.d <= 16) {
      if (f.sunday) {
        day.key = c.d === 1 ? 'nayrooz_sun' : 'nayrooz_sun_after';
        day.katamars = a7ad(1, sundayOfMonth(c.d));
      } else {
        day.key = c.d === 1 ? 'nayrooz' : 'nayrooz_after';
        day.katamars = ayam(1, c.d);
      }
      day.label = c.d === 1 ? 'عيد النيروز-رأس السنة القبطية' : '';
    } else {
      day.key = c.d === 17 ? 'elSaleb' : 'elSaleb_after';
      day.label = 'عيد الصليب';
      day.katamars = ayam(1, c.d);
    }
    return day;
  }

  // 13. Sundays.
  if (f.sunday) {
    if (applyFirstMatch(day, SUNDAY_FEAST_ROWS, c.m, c.d, wd)) return day;
    if (c.d === 29 && c.m !== KIAHK && c.m !== TOBI) {
      day.katamars = lent(60);
      day.key = 'eid_beshara_sun';
      day.label = c.m === BARAMHAT ? LABEL_ANNUNCIATION : 'تذكار عيد البشارة';
      return day;
    }
    if ((c.m === KIAHK && c.d === 30) || (c.m === TOBI && c.d <= 5)) day.key = 'eid_melad_after';
    if (c.m === THOUT && c.d === 22) {
      day.katamars = a7ad(1, 3);
      day.label = '';
      return day;
    }
    const kiahkSunday = mondayYear ? shiftedKiahkSunday(c.m, c.d, 30) : tuesdayYear ? shiftedKiahkSunday(c.m, c.d, 29) : 0;
    if (kiahkSunday > 0) {
      day.label = LABEL_KATAMARS_SUNDAYS + SUNDAY_WEEK_TEXTS[kiahkSunday - 1];
      day.katamars = a7ad(KIAHK, kiahkSunday);
      return day;
    }
    const n = sundayOfMonth(c.d);
    day.label = tuesdayYear ? '' : LABEL_KATAMARS_SUNDAYS + SUNDAY_WEEK_TEXTS[n - 1];
    day.katamars = a7ad(c.m, n);
    return day;
  }

  // 14. Monday to Saturday.
  if (c.m === KIAHK && c.d === 29) {
    day.kind = 'melad';
    day.key = 'eid_melad';
    day.label = LABEL_NATIVITY;
    day.katamars = ayam(4, 29);
    return day;
  }
  if (!applyFirstMatch(day, WEEKDAY_ROWS, c.m, c.d, wd)) day.label = ORDINARY_WEEKDAY_LABEL;
  if (isMonthly29th(c)) day.key = '29';
  day.katamars = ayam(c.m, c.d);
  return day;
}

/** Key of the day's entry in the synaxarium book. */
export function synaxariumKey(date: CalendarDate): string {
  const f = seasonFrame(date);
  if (f.n === f.easter) return 'kyama';
  const k = holyFiftyDay(f);
  if (k === 40) return 'soud';
  if (k === 50) return 'helol';
  return `${f.ctx.c.m}/${f.ctx.c.d}`;
}

/** Season of the litany: of the waters, the plants or the air. */
export function litanySeason(date: CalendarDate): LitanySeason {
  const { c } = dayContext(date);
  const v = c.m * 100 + c.d;
  if (v >= 210 && v <= 510) return 'zoro3';
  if (v >= 511 && v <= 1011) return 'ahweya';
  return 'meyah';
}
