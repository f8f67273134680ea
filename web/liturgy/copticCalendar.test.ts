import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  COPTIC_MONTHS,
  addDays,
  copticDayNumber,
  dateFromDayNumber,
  dayContext,
  dayNumber,
  daysBetween,
  epagomenalDays,
  formatIsoDate,
  fromCopticDate,
  inDateRange,
  isKiahk28Year,
  kiahkFirstWeekday,
  liturgicalToday,
  orthodoxEaster,
  parseIsoDate,
  sameDay,
  toCopticDate,
  weekdayCode,
  type CalendarDate,
} from './copticCalendar';

const date = (text: string): CalendarDate => parseIsoDate(text);
const isLeapYear = (y: number): boolean => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

describe('day numbers', () => {
  test.each([
    { name: 'day 0 is the last day of the month before', y: 2024, m: 3, d: 0, iso: '2024-02-29' },
    { name: 'day 0 of January is 31 December', y: 2025, m: 1, d: 0, iso: '2024-12-31' },
    { name: 'month 13 is January of the next year', y: 2023, m: 13, d: 1, iso: '2024-01-01' },
    { name: 'month 0 is December of the year before', y: 2023, m: 0, d: 15, iso: '2022-12-15' },
    { name: 'negative day counts back', y: 2023, m: 1, d: -5, iso: '2022-12-26' },
    { name: 'day past the month end runs on', y: 2023, m: 2, d: 40, iso: '2023-03-12' },
    { name: 'February 29 of a non-leap year', y: 2025, m: 2, d: 29, iso: '2025-03-01' },
    { name: 'century leap rule', y: 1900, m: 2, d: 29, iso: '1900-03-01' },
  ])('$name', ({ y, m, d, iso }) => {
    // Normalises out-of-range parts the way the platform's UTC arithmetic does.
    expect(dayNumber({ y, m, d })).toBe(Date.UTC(y, m - 1, d) / 86_400_000);
    expect(formatIsoDate(dateFromDayNumber(dayNumber({ y, m, d })))).toBe(iso);
  });

  test('agree with UTC date arithmetic and weekdays from 1600 to 2400', () => {
    const codes = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
    for (let n = dayNumber(date('1600-01-01')); n <= dayNumber(date('2400-12-31')); n++) {
      const utc = new Date(n * 86_400_000);
      const expected = { y: utc.getUTCFullYear(), m: utc.getUTCMonth() + 1, d: utc.getUTCDate() };
      const got = dateFromDayNumber(n);
      if (got.y !== expected.y || got.m !== expected.m || got.d !== expected.d || dayNumber(got) !== n) {
        expect({ n, got }).toEqual({ n, got: expected });
      }
      if (weekdayCode(got) !== codes[utc.getUTCDay()]) expect(weekdayCode(got)).toBe(codes[utc.getUTCDay()]);
    }
  });

  test('1970-01-01 is day 0, a Thursday', () => {
    expect(dayNumber(date('1970-01-01'))).toBe(0);
    expect(weekdayCode(date('1970-01-01'))).toBe('Thu');
    expect(weekdayCode(date('1969-12-28'))).toBe('Sun');
  });

  test.each([
    { name: 'across a year end', from: '2025-12-31', days: 1, to: '2026-01-01' },
    { name: 'back across a year end', from: '2026-01-01', days: -1, to: '2025-12-31' },
    { name: 'onto a leap day', from: '2024-02-28', days: 1, to: '2024-02-29' },
    { name: 'a year of days in a leap year', from: '2024-01-01', days: 366, to: '2025-01-01' },
    { name: 'Easter minus 57', from: '2025-04-20', days: -57, to: '2025-02-22' },
  ])('addDays $name', ({ from, days, to }) => {
    expect(formatIsoDate(addDays(date(from), days))).toBe(to);
    expect(daysBetween(date(to), date(from))).toBe(days);
  });

  test('sameDay and inDateRange compare whole days, both ends included', () => {
    expect(sameDay({ y: 2024, m: 3, d: 0 }, date('2024-02-29'))).toBe(true);
    expect(sameDay(date('2024-02-29'), date('2024-03-01'))).toBe(false);
    const first = date('2025-02-10');
    const last = date('2025-02-13');
    expect(inDateRange(first, first, last)).toBe(true);
    expect(inDateRange(last, first, last)).toBe(true);
    expect(inDateRange(date('2025-02-09'), first, last)).toBe(false);
    expect(inDateRange(date('2025-02-14'), first, last)).toBe(false);
  });
});

describe('text form', () => {
  test.each([
    { name: 'two-digit month and day', text: '2025-01-07', value: { y: 2025, m: 1, d: 7 } },
    { name: 'two-digit fields already', text: '2025-12-31', value: { y: 2025, m: 12, d: 31 } },
    { name: 'year without leading zeros', text: '987-03-04', value: { y: 987, m: 3, d: 4 } },
  ])('$name', ({ text, value }) => {
    expect(formatIsoDate(value)).toBe(text);
    expect(parseIsoDate(text)).toEqual(value);
  });
});

describe('liturgicalToday', () => {
  // Local wall-clock times; the result must not depend on the machine's zone.
  test.each([
    { name: 'afternoon keeps the day', at: [2025, 5, 14, 16, 59], today: '2025-06-14' },
    { name: 'from 17:00 the next day', at: [2025, 5, 14, 17, 0], today: '2025-06-15' },
    { name: 'midnight is the day itself', at: [2025, 5, 15, 0, 0], today: '2025-06-15' },
    { name: 'late evening at a month end', at: [2025, 0, 31, 23, 59], today: '2025-02-01' },
    { name: 'February 28 of a leap year', at: [2024, 1, 28, 17, 0], today: '2024-02-29' },
    { name: 'February 28 of a common year', at: [2025, 1, 28, 17, 0], today: '2025-03-01' },
    { name: '31 December before 17:00', at: [2025, 11, 31, 16, 59], today: '2025-12-31' },
    { name: '31 December at 17:00', at: [2025, 11, 31, 17, 0], today: '2026-01-01' },
  ])('$name', ({ at, today }) => {
    const [y, mi, d, h, min] = at;
    expect(formatIsoDate(liturgicalToday(new Date(y, mi, d, h, min)))).toBe(today);
  });

  describe('by default reads the clock', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    test.each([
      { name: 'before 17:00', at: [2025, 11, 31, 16, 59, 59], today: '2025-12-31' },
      { name: 'at 17:00', at: [2025, 11, 31, 17, 0, 0], today: '2026-01-01' },
    ])('$name', ({ at, today }) => {
      const [y, mi, d, h, min, s] = at;
      vi.setSystemTime(new Date(y, mi, d, h, min, s));
      expect(formatIsoDate(liturgicalToday())).toBe(today);
    });
  });

  describe('in a zone far from UTC', () => {
    const savedZone = process.env.TZ;
    beforeEach(() => {
      process.env.TZ = 'Asia/Tokyo';
    });
    afterEach(() => {
      if (savedZone === undefined) delete process.env.TZ;
      else process.env.TZ = savedZone;
    });

    test.each([
      // 08:00 UTC is 17:00 in Tokyo, while the UTC date is still 31 December.
      { name: '16:59 local time', utc: Date.UTC(2025, 11, 31, 7, 59), today: '2025-12-31' },
      { name: '17:00 local time', utc: Date.UTC(2025, 11, 31, 8, 0), today: '2026-01-01' },
      // 20:00 UTC on 31 December is already 05:00 on 1 January in Tokyo.
      { name: 'local date ahead of UTC', utc: Date.UTC(2025, 11, 31, 20, 0), today: '2026-01-01' },
    ])('$name', ({ utc, today }) => {
      expect(formatIsoDate(liturgicalToday(new Date(utc)))).toBe(today);
    });
  });
});

describe('orthodoxEaster', () => {
  test.each([
    { y: 2020, easter: '2020-04-19' },
    { y: 2021, easter: '2021-05-02' },
    { y: 2022, easter: '2022-04-24' },
    { y: 2023, easter: '2023-04-16' },
    { y: 2024, easter: '2024-05-05' },
    { y: 2025, easter: '2025-04-20' },
    { y: 2026, easter: '2026-04-12' },
    { y: 2027, easter: '2027-05-02' },
    { y: 2028, easter: '2028-04-16' },
    { y: 2029, easter: '2029-04-08' },
    { y: 2030, easter: '2030-04-28' },
    // Julian Easter 18 April 2100; the calendars are 14 days apart from March 2100.
    { y: 2100, easter: '2100-05-02' },
  ])('$y', ({ y, easter }) => {
    expect(formatIsoDate(orthodoxEaster(y))).toBe(easter);
  });

  test('1900–2099 match the Julian computus shifted by 13 days', () => {
    for (let y = 1900; y <= 2099; y++) {
      const a = y % 4;
      const b = y % 7;
      const c = (19 * (y % 19) + 15) % 30;
      const s = ((2 * a + 4 * b + 6 * c + 6) % 7) + c + 13;
      const shifted = s > 39 ? { y, m: 5, d: s - 39 } : { y, m: 4, d: s - 9 };
      expect(orthodoxEaster(y), String(y)).toEqual(shifted);
    }
  });

  test('Easter is a Sunday and the Saturday before Lent 57 days earlier, every year', () => {
    for (let y = 1583; y <= 4099; y++) {
      const easter = orthodoxEaster(y);
      if (weekdayCode(easter) !== 'Sun') expect(`${y}: ${weekdayCode(easter)}`).toBe(`${y}: Sun`);
      const { lentStart } = dayContext(easter);
      if (weekdayCode(lentStart) !== 'Sat') expect(`${y}: ${weekdayCode(lentStart)}`).toBe(`${y}: Sat`);
    }
  });

  test.each([
    // Public calendars: Jonah's fast begins on a Monday, Great Lent on the Monday Easter − 55.
    { y: 2023, jonah: '2023-02-06', lent: '2023-02-20', palm: '2023-04-09', ascension: '2023-05-25', pentecost: '2023-06-04' },
    { y: 2024, jonah: '2024-02-26', lent: '2024-03-11', palm: '2024-04-28', ascension: '2024-06-13', pentecost: '2024-06-23' },
    { y: 2025, jonah: '2025-02-10', lent: '2025-02-24', palm: '2025-04-13', ascension: '2025-05-29', pentecost: '2025-06-08' },
    { y: 2026, jonah: '2026-02-02', lent: '2026-02-16', palm: '2026-04-05', ascension: '2026-05-21', pentecost: '2026-05-31' },
  ])('movable feasts of $y', ({ y, jonah, lent, palm, ascension, pentecost }) => {
    const easter = orthodoxEaster(y);
    expect(formatIsoDate(addDays(easter, -69))).toBe(jonah);
    expect(formatIsoDate(addDays(dayContext(easter).lentStart, 2))).toBe(lent);
    expect(formatIsoDate(addDays(easter, -7))).toBe(palm);
    expect(formatIsoDate(addDays(easter, 39))).toBe(ascension);
    expect(formatIsoDate(addDays(easter, 49))).toBe(pentecost);
  });
});

describe('Coptic dates', () => {
  test.each([
    { name: 'Thout 1 of 1742', civil: '2025-09-11', coptic: { y: 1742, m: 1, d: 1 } },
    { name: 'fifth epagomenal day of 1741', civil: '2025-09-10', coptic: { y: 1741, m: 13, d: 5 } },
    { name: 'sixth epagomenal day of 1739', civil: '2023-09-11', coptic: { y: 1739, m: 13, d: 6 } },
    { name: 'Thout 1 of 1740 after a sixth epagomenal day', civil: '2023-09-12', coptic: { y: 1740, m: 1, d: 1 } },
    { name: 'the origin of day numbers', civil: '1970-01-01', coptic: { y: 1686, m: 4, d: 23 } },
    { name: 'Nativity in a Kiahk-28 year', civil: '2024-01-07', coptic: { y: 1740, m: 4, d: 28 } },
    { name: 'Nativity in an ordinary year', civil: '2025-01-07', coptic: { y: 1741, m: 4, d: 29 } },
    { name: 'last day of Mesra', civil: '2025-09-05', coptic: { y: 1741, m: 12, d: 30 } },
  ])('$name', ({ civil, coptic }) => {
    expect(toCopticDate(date(civil))).toEqual(coptic);
    expect(formatIsoDate(fromCopticDate(coptic))).toBe(civil);
  });

  test('Thout 1 of Coptic year 1 has Julian Day Number 1825030', () => {
    expect(copticDayNumber(1, 1, 1)).toBe(1825030);
    expect(copticDayNumber(1740, 1, 1) - 2440588).toBe(dayNumber(date('2023-09-12')));
  });

  test('every day from 1900 to 2200 converts both ways and steps one Coptic day at a time', () => {
    let previous = toCopticDate(date('1899-12-31'));
    const last = dayNumber(date('2200-12-31'));
    for (let n = dayNumber(date('1900-01-01')); n <= last; n++) {
      const civil = dateFromDayNumber(n);
      const c = toCopticDate(civil);
      const monthLength = c.m === 13 ? epagomenalDays(c.y) : 30;
      const expectedNext =
        previous.d < (previous.m === 13 ? epagomenalDays(previous.y) : 30)
          ? { y: previous.y, m: previous.m, d: previous.d + 1 }
          : previous.m < 13
            ? { y: previous.y, m: previous.m + 1, d: 1 }
            : { y: previous.y + 1, m: 1, d: 1 };
      const back = fromCopticDate(c);
      if (
        c.y !== expectedNext.y ||
        c.m !== expectedNext.m ||
        c.d !== expectedNext.d ||
        c.d > monthLength ||
        dayNumber(back) !== n ||
        back.m !== civil.m ||
        back.d !== civil.d
      ) {
        expect({ civil: formatIsoDate(civil), c, back }).toEqual({ civil: formatIsoDate(civil), c: expectedNext, back: civil });
      }
      previous = c;
    }
  });

  test('Thout 1 is 11 September, or 12 September when the next February has 29 days (1900–2098)', () => {
    for (let y = 1900; y <= 2098; y++) {
      const thout1 = fromCopticDate({ y: y - 283, m: 1, d: 1 });
      expect(formatIsoDate(thout1), String(y)).toBe(isLeapYear(y + 1) ? `${y}-09-12` : `${y}-09-11`);
    }
  });

  test('the Nativity, 7 January, is Kiahk 28 in leap years and Kiahk 29 otherwise (1901–2099)', () => {
    for (let y = 1901; y <= 2099; y++) {
      const c = toCopticDate({ y, m: 1, d: 7 });
      expect({ y, m: c.m, d: c.d }).toEqual({ y, m: 4, d: isLeapYear(y) ? 28 : 29 });
      expect(isKiahk28Year(c.y), String(y)).toBe(isLeapYear(y));
    }
  });

  test.each([
    { name: '1739 ends with six epagomenal days', y: 1739, days: 6, kiahk28: false },
    { name: '1740 is a Kiahk-28 year', y: 1740, days: 5, kiahk28: true },
    { name: '1741', y: 1741, days: 5, kiahk28: false },
    { name: '1744 is a Kiahk-28 year', y: 1744, days: 5, kiahk28: true },
  ])('$name', ({ y, days, kiahk28 }) => {
    expect(epagomenalDays(y)).toBe(days);
    expect(isKiahk28Year(y)).toBe(kiahk28);
  });

  test.each([
    { y: 1740, weekday: 'Mon', kiahk1: '2023-12-11' },
    { y: 1741, weekday: 'Tue', kiahk1: '2024-12-10' },
    { y: 1742, weekday: 'Wed', kiahk1: '2025-12-10' },
  ])('Kiahk 1 of $y is a $weekday', ({ y, weekday, kiahk1 }) => {
    expect(kiahkFirstWeekday(y)).toBe(weekday);
    expect(formatIsoDate(fromCopticDate({ y, m: 4, d: 1 }))).toBe(kiahk1);
  });

  test('month names run from Thout to the epagomenal month', () => {
    expect(COPTIC_MONTHS).toEqual([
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
    ]);
  });
});

describe('dayContext', () => {
  test.each([
    // 1740 is a Kiahk-28 year: the Nativity is Kiahk 28 (2024-01-07).
    { name: 'Nativity of a Kiahk-28 year', civil: '2024-01-07', afterNativity: false, beforeLent: true },
    { name: 'day after the Nativity of a Kiahk-28 year', civil: '2024-01-08', afterNativity: true, beforeLent: true },
    { name: 'Kiahk 28 of an ordinary year', civil: '2025-01-06', afterNativity: false, beforeLent: true },
    { name: 'Nativity of an ordinary year', civil: '2025-01-07', afterNativity: false, beforeLent: true },
    { name: 'day after the Nativity of an ordinary year', civil: '2025-01-08', afterNativity: true, beforeLent: true },
    { name: 'first day of Lent', civil: '2025-02-22', afterNativity: true, beforeLent: false },
    { name: 'the day before', civil: '2025-02-21', afterNativity: true, beforeLent: true },
    { name: 'epagomenal days', civil: '2025-09-08', afterNativity: true, beforeLent: false },
    { name: 'Thout 1', civil: '2025-09-11', afterNativity: false, beforeLent: false },
    // An autumn date still takes the Easter of its own Gregorian year, which lies behind it.
    { name: 'December after Easter', civil: '2025-12-25', afterNativity: false, beforeLent: false },
  ])('$name', ({ civil, afterNativity, beforeLent }) => {
    const ctx = dayContext(date(civil));
    expect(ctx.afterNativity).toBe(afterNativity);
    expect(ctx.beforeLent).toBe(beforeLent);
    expect(formatIsoDate(ctx.e)).toBe(formatIsoDate(orthodoxEaster(date(civil).y)));
    expect(daysBetween(ctx.e, ctx.lentStart)).toBe(57);
  });

  test('carries the Coptic date and weekday of the date', () => {
    expect(dayContext(date('2025-12-25'))).toMatchObject({
      date: { y: 2025, m: 12, d: 25 },
      c: { y: 1742, m: 4, d: 16 },
      wd: 'Thu',
      e: { y: 2025, m: 4, d: 20 },
      lentStart: { y: 2025, m: 2, d: 22 },
    });
  });
});
