// Whole-day date arithmetic for the liturgy engine: civil dates, day numbers,
// the Coptic calendar and the date of Easter. Everything works on day numbers
// counted in UTC so that the local time zone can never move a date.

/** A civil (Gregorian) date: month 1–12, day 1–31. */
export interface CalendarDate {
  y: number;
  m: number;
  d: number;
}

/** A Coptic date: month 1–13, day 1–30 (month 13 has 5 or 6 days). */
export interface CopticDate {
  y: number;
  m: number;
  d: number;
}

export type WeekdayCode = 'Sun' | 'Mon' | 'Tue' | 'Wed' | 'Thu' | 'Fri' | 'Sat';

/** Sunday first, the order of `Date.prototype.getUTCDay`. */
export const WEEKDAY_CODES: readonly WeekdayCode[] = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

/** Arabic month names, Thout (1) first, the epagomenal month last. */
export const COPTIC_MONTHS: readonly string[] = [
  'توت',
  'بابه',
  'هاتور',
  'كيهك',
  'طوبة',
  'أمشير',
  'برمهات',
  'برمودة',
  'بشنس',
  'بؤونة',
  'أبيب',
  'مسرى',
  'النسيء',
];

/** What the liturgical-day rules need to know about one date. */
export interface DayContext {
  date: CalendarDate;
  c: CopticDate;
  wd: WeekdayCode;
  /** Easter of the date's own Gregorian year, even when it already lies behind. */
  e: CalendarDate;
  /** Easter minus 57 days, always a Saturday. */
  lentStart: CalendarDate;
  /** From the day after the Nativity to the end of the Coptic year. */
  afterNativity: boolean;
  /** Before both `lentStart` and `e`. */
  beforeLent: boolean;
}

/** Julian Day Number of 1970-01-01, the origin of day numbers. */
const UNIX_EPOCH_JDN = 2440588;
/** Julian Day Number of Thout 1 of Coptic year 1. */
const COPTIC_EPOCH_JDN = 1825030;
/** Day number of 0000-03-01 (proleptic Gregorian); years are counted from March below. */
const DAYS_0000_03_01_TO_EPOCH = 719468;

const KIAHK = 4;

function floorDiv(a: number, b: number): number {
  return Math.floor(a / b);
}

function mod(a: number, b: number): number {
  const r = a % b;
  return r < 0 ? r + b : r;
}

/**
 * Whole days since 1970-01-01 in the proleptic Gregorian calendar.
 * Out-of-range months and days roll over as UTC date arithmetic does:
 * month 13 is January of the next year, day 0 the last day of the month before.
 */
export function dayNumber(date: CalendarDate): number {
  const m0 = date.m - 1;
  const y = date.y + floorDiv(m0, 12);
  const m = mod(m0, 12) + 1;
  // Count years from March so that the leap day ends the year.
  const ya = m <= 2 ? y - 1 : y;
  const era = floorDiv(ya, 400);
  const yoe = ya - era * 400;
  const mp = m > 2 ? m - 3 : m + 9;
  const doy = floorDiv(153 * mp + 2, 5);
  const doe = yoe * 365 + floorDiv(yoe, 4) - floorDiv(yoe, 100) + doy;
  return era * 146097 + doe - DAYS_0000_03_01_TO_EPOCH + (date.d - 1);
}

export function dateFromDayNumber(n: number): CalendarDate {
  const z = n + DAYS_0000_03_01_TO_EPOCH;
  const era = floorDiv(z, 146097);
  const doe = z - era * 146097;
  const yoe = floorDiv(doe - floorDiv(doe, 1460) + floorDiv(doe, 36524) - floorDiv(doe, 146096), 365);
  const doy = doe - (365 * yoe + floorDiv(yoe, 4) - floorDiv(yoe, 100));
  const mp = floorDiv(5 * doy + 2, 153);
  const d = doy - floorDiv(153 * mp + 2, 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return { y, m, d };
}

export function addDays(date: CalendarDate, days: number): CalendarDate {
  return dateFromDayNumber(dayNumber(date) + days);
}

export function sameDay(a: CalendarDate, b: CalendarDate): boolean {
  return dayNumber(a) === dayNumber(b);
}

/** Day number of `a` minus day number of `b`. */
export function daysBetween(a: CalendarDate, b: CalendarDate): number {
  return dayNumber(a) - dayNumber(b);
}

/** True when `first` ≤ `date` ≤ `last`, both ends included. */
export function inDateRange(date: CalendarDate, first: CalendarDate, last: CalendarDate): boolean {
  const n = dayNumber(date);
  return n >= dayNumber(first) && n <= dayNumber(last);
}

export function weekdayOfDayNumber(n: number): WeekdayCode {
  // 1970-01-01 was a Thursday.
  return WEEKDAY_CODES[mod(n + 4, 7)];
}

export function weekdayCode(date: CalendarDate): WeekdayCode {
  return weekdayOfDayNumber(dayNumber(date));
}

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** The store's text form: unpadded year, two-digit month and day (2025-01-07). */
export function formatIsoDate(date: CalendarDate): string {
  return `${date.y}-${pad2(date.m)}-${pad2(date.d)}`;
}

export function parseIsoDate(text: string): CalendarDate {
  const [y, m, d] = text.split('-').map(Number);
  return { y, m, d };
}

/**
 * The day whose services the program works on: from 17:00 local time on,
 * that is already the next day.
 */
export function liturgicalToday(now: Date = new Date()): CalendarDate {
  const local: CalendarDate = { y: now.getFullYear(), m: now.getMonth() + 1, d: now.getDate() };
  return now.getHours() >= 17 ? addDays(local, 1) : local;
}

/** Day number of a date written in the Julian calendar. */
function julianCalendarDayNumber(y: number, m: number, d: number): number {
  const a = floorDiv(14 - m, 12);
  const yy = y + 4800 - a;
  const mm = m + 12 * a - 3;
  const jdn = d + floorDiv(153 * mm + 2, 5) + 365 * yy + floorDiv(yy, 4) - 32083;
  return jdn - UNIX_EPOCH_JDN;
}

/**
 * Orthodox Easter Sunday of Gregorian year `y`, as a Gregorian date.
 * The feast is computed in the Julian calendar and carried over through its
 * day number, so the growing gap between the two calendars (13 days in
 * 1900–2099, 14 from March 2100) is always right.
 */
export function orthodoxEaster(y: number): CalendarDate {
  const a = mod(y, 4);
  const b = mod(y, 7);
  const c = mod(19 * mod(y, 19) + 15, 30);
  const e = mod(2 * a + 4 * b + 6 * c + 6, 7);
  // Julian Easter is March 22 + c + e; March 1 + 21 + c + e lets the sum pass the end of March.
  return dateFromDayNumber(julianCalendarDayNumber(y, 3, 1) + 21 + c + e);
}

/** Julian Day Number of a Coptic date. */
export function copticDayNumber(y: number, m: number, d: number): number {
  return COPTIC_EPOCH_JDN - 1 + 365 * (y - 1) + floorDiv(y, 4) + 30 * (m - 1) + d;
}

export function copticFromDayNumber(n: number): CopticDate {
  const j = n + UNIX_EPOCH_JDN;
  const y = floorDiv(4 * (j - COPTIC_EPOCH_JDN) + 1463, 1461);
  const yearStart = copticDayNumber(y, 1, 1);
  const m = floorDiv(j - yearStart, 30) + 1;
  const d = j - yearStart - 30 * (m - 1) + 1;
  return { y, m, d };
}

export function toCopticDate(date: CalendarDate): CopticDate {
  return copticFromDayNumber(dayNumber(date));
}

export function fromCopticDate(c: CopticDate): CalendarDate {
  return dateFromDayNumber(copticDayNumber(c.y, c.m, c.d) - UNIX_EPOCH_JDN);
}

/**
 * True when the Nativity (7 January) falls on Kiahk 28 of Coptic year `y`.
 * The rule reads the third and fourth digits of the year; for four-digit
 * years that is the same as y mod 4 = 0.
 */
export function isKiahk28Year(y: number): boolean {
  return Number(String(y).slice(2, 4)) % 4 === 0;
}

/** Length of the epagomenal month of Coptic year `y`. */
export function epagomenalDays(y: number): number {
  return mod(y, 4) === 3 ? 6 : 5;
}

export function dayContext(date: CalendarDate): DayContext {
  const n = dayNumber(date);
  const c = copticFromDayNumber(n);
  const e = orthodoxEaster(date.y);
  const easterN = dayNumber(e);
  const lentStartN = easterN - 57;
  const nativityDay = isKiahk28Year(c.y) ? 28 : 29;
  return {
    date,
    c,
    wd: weekdayOfDayNumber(n),
    e,
    lentStart: dateFromDayNumber(lentStartN),
    afterNativity: (c.m === KIAHK && c.d > nativityDay) || c.m > KIAHK,
    beforeLent: n < lentStartN && n < easterN,
  };
}

/** Weekday of Kiahk 1 of Coptic year `y`. */
export function kiahkFirstWeekday(y: number): WeekdayCode {
  return weekdayOfDayNumber(copticDayNumber(y, KIAHK, 1) - UNIX_EPOCH_JDN);
}
