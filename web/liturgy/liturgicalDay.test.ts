import { describe, expect, test } from 'vitest';
import { addDays, dateFromDayNumber, dayNumber, orthodoxEaster, parseIsoDate } from './copticCalendar';
import {
  classifyLiturgicalDay,
  katamarsKey,
  litanySeason,
  synaxariumKey,
  type KatamarsRef,
  type LiturgicalKind,
} from './liturgicalDay';

interface Case {
  name: string;
  date: string;
  key: string;
  reading: string | null;
  label: string;
  kind?: LiturgicalKind;
  lentDay?: number;
}

function expectDay(c: Case): void {
  const day = classifyLiturgicalDay(parseIsoDate(c.date));
  expect({
    key: day.key,
    kind: day.kind,
    label: day.label,
    reading: katamarsKey(day.katamars),
    lentDay: day.lentDay,
  }).toEqual({ key: c.key, kind: c.kind ?? '', label: c.label, reading: c.reading, lentDay: c.lentDay ?? -1 });
}

// Coptic dates in the comments; 1740 (2023–24) is a Kiahk-28 year whose Kiahk 1 is a Monday,
// 1741 (2024–25) has Kiahk 1 on a Tuesday, 1742 (2025–26) on a Wednesday.

describe('Fast of the Virgin (Mesra 1–16)', () => {
  test.each<Case>([
    { name: 'Mesra 1, Thursday', date: '2025-08-07', key: 'soom_stmary', reading: 'ayam/12/1', label: 'صوم السيدة العذراء مريم' },
    { name: 'Mesra 4, Sunday', date: '2025-08-10', key: 'soom_stmary_sun', reading: 'a7ad/12/1', label: '' },
    { name: 'Mesra 11, Sunday', date: '2025-08-17', key: 'soom_stmary_sun', reading: 'a7ad/12/2', label: '' },
    { name: 'Mesra 16, Sunday', date: '2021-08-22', key: 'soom_stmary_sun', reading: 'a7ad/12/3', label: '' },
    { name: 'Mesra 10, Saturday', date: '2025-08-16', key: 'soom_stmary_sat', reading: 'ayam/12/10', label: '' },
    { name: 'Transfiguration, Mesra 13', date: '2025-08-19', key: 'eid_tagali', reading: 'ayam/12/13', label: 'عيد التجلى' },
    { name: 'Mesra 14, Wednesday', date: '2025-08-20', key: 'soom_stmary', reading: 'ayam/12/14', label: '' },
    { name: 'Mesra 16, Friday', date: '2025-08-22', key: 'soom_stmary', reading: 'ayam/12/16', label: 'عيد صعود جسد السيدة العذراء' },
    { name: 'Mesra 17 is an ordinary Saturday', date: '2025-08-23', key: 'sanwy_sat', reading: 'ayam/12/17', label: 'قطمارس الأيام' },
  ])('$name', expectDay);
});

describe("Easter and Jonah's fast", () => {
  test.each<Case>([
    { name: 'Easter 2025', date: '2025-04-20', key: 'kyama', kind: 'kyama', reading: 'fifty/1', label: 'عيد القيامة المجيد' },
    { name: 'Easter 2024', date: '2024-05-05', key: 'kyama', kind: 'kyama', reading: 'fifty/1', label: 'عيد القيامة المجيد' },
    { name: 'Jonah day 1, Monday', date: '2025-02-10', key: 'soom_Younah_Mon', reading: 'younan/1', label: 'صوم يونان' },
    { name: 'Jonah day 2, Tuesday', date: '2025-02-11', key: 'soom_Younah_Tue', reading: 'younan/2', label: 'صوم يونان' },
    { name: 'Jonah day 3, Wednesday', date: '2025-02-12', key: 'soom_Younah_Wed', reading: 'younan/3', label: 'صوم يونان' },
    { name: "Jonah's Passover, Thursday", date: '2025-02-13', key: 'soom_Younah_Thu', reading: 'younan/4', label: 'فصح يونان' },
    { name: 'the Presentation inside the fast (Amshir 8)', date: '2022-02-15', key: 'jesus_hakal', reading: 'ayam/6/8', label: 'عيد دخول السيد المسيح الهيكل' },
    { name: 'the day after the fast', date: '2025-02-14', key: 'sanwy_others', reading: 'ayam/6/7', label: 'قطمارس الأيام' },
  ])('$name', expectDay);
});

describe('Great Lent', () => {
  const weekdayLabel = (day: string, week: string): string => `يوم ${day} من الأسبوع ${week}`;
  test.each<Case>([
    { name: 'K 1, Saturday', date: '2025-02-22', key: 'sanwy_sat', reading: 'lent/1', label: 'سبت رفاع الصوم الكبير' },
    { name: 'K 2, Sunday', date: '2025-02-23', key: 'Kabir_Sun_refaa', reading: 'lent/2', label: 'أحد رفاع الصوم الكبير' },
    { name: 'K 2 on Amshir 8', date: '2026-02-15', key: 'jesus_hakal', reading: 'ayam/6/8', label: 'عيد دخول السيد المسيح الهيكل' },
    {
      name: 'K 3, the first Monday',
      date: '2025-02-24',
      key: 'gomaa_ketam',
      reading: 'lent/3',
      label: weekdayLabel('الأثنين', 'الأول من الصوم الكبير الكنوز'),
      lentDay: 1,
    },
    {
      name: 'K 4, Tuesday of week 1',
      date: '2025-02-25',
      key: 'soom_kber_week1',
      reading: 'lent/4',
      label: weekdayLabel('الثلاثاء', 'الأول من الصوم الكبير الكنوز'),
      lentDay: 2,
    },
    {
      name: 'K 8, Saturday of week 1',
      date: '2025-03-01',
      key: 'soom_kber_week1_sat_sun',
      reading: 'lent/8',
      label: weekdayLabel('السبت', 'الأول من الصوم الكبير الكنوز'),
      lentDay: 6,
    },
    { name: 'K 9, first Sunday', date: '2025-03-02', key: 'soom_kber_week1_sat_sun', reading: 'lent/9', label: 'أحد الكنوز من الصوم الكبير', lentDay: 7 },
    {
      name: 'K 10, Monday of week 2',
      date: '2025-03-03',
      key: 'soom_kber_week2',
      reading: 'lent/10',
      label: weekdayLabel('الأثنين', 'الثانى من الصوم الكبير التجربة'),
      lentDay: 8,
    },
    {
      name: 'K 20, Thursday of week 3',
      date: '2025-03-13',
      key: 'soom_kber_week3',
      reading: 'lent/20',
      label: weekdayLabel('الخميس', 'الثالث من الصوم الكبير الابن الضال'),
      lentDay: 18,
    },
    { name: 'K 30, fourth Sunday', date: '2025-03-23', key: 'soom_kber_week4_sat_sun', reading: 'lent/30', label: 'أحد السامرية من الصوم الكبير', lentDay: 28 },
    {
      name: 'K 36, Saturday of week 5',
      date: '2025-03-29',
      key: 'soom_kber_week5_sat_sun',
      reading: 'lent/36',
      label: weekdayLabel('السبت', 'الخامس من الصوم الكبير المخلع'),
      lentDay: 34,
    },
    {
      name: 'K 38, Monday of week 6',
      date: '2025-03-31',
      key: 'soom_kber_week6',
      reading: 'lent/38',
      label: weekdayLabel('الأثنين', 'السادس من الصوم الكبير المولود أعمى'),
      lentDay: 36,
    },
    {
      name: 'K 44, sixth Sunday',
      date: '2025-04-06',
      key: 'soom_kber_week6_sat_sun',
      reading: 'lent/44',
      label: 'أحد التناصير أو المولود أعمى من الصوم الكبير',
      lentDay: 42,
    },
    {
      name: 'K 46, week 7 keeps the key of week 6',
      date: '2025-04-08',
      key: 'soom_kber_week6',
      reading: 'lent/46',
      label: weekdayLabel('الثلاثاء', 'السابع من الصوم الكبير الشعانين'),
      lentDay: 44,
    },
    { name: 'Cross feast, Baramhat 10 (K 26)', date: '2025-03-19', key: 'elSaleb', reading: 'lent/61', label: 'عيد الصليب', lentDay: 24 },
    { name: 'Annunciation, Baramhat 29 (K 45)', date: '2025-04-07', key: 'eid_beshara', reading: 'lent/60', label: 'عيد البشارة', lentDay: 43 },
    // The fourth Sunday's own row gives way to the Annunciation, and the lent day is still counted.
    { name: 'Annunciation on a Lent Sunday (K 30)', date: '2024-04-07', key: 'eid_beshara', reading: 'lent/60', label: 'عيد البشارة', lentDay: 28 },
    { name: 'Annunciation on K 49', date: '2023-04-07', key: 'eid_beshara', reading: 'lent/60', label: 'عيد البشارة', lentDay: 47 },
    { name: 'K 49, closing Friday', date: '2025-04-11', key: 'gomaa_ketam', reading: 'lent/49', label: 'جمعة ختام الصوم', lentDay: 47 },
    { name: 'K 50, Lazarus Saturday', date: '2025-04-12', key: 'Sabt_azzr', reading: 'lent/50', label: 'سبت العازر', lentDay: 48 },
    {
      name: 'K 51, Palm Sunday',
      date: '2025-04-13',
      key: 'a7d_shaaneen',
      kind: 'a7d_shaaneen',
      reading: 'lent/51',
      label: 'أحد الشعانين من الصوم الكبير',
      lentDay: 49,
    },
    { name: 'K 52 keeps the weekday key', date: '2025-04-14', key: 'sanwy_days2_fetar', kind: 'alam', reading: null, label: 'الاثنين من البصخة المقدسة' },
    { name: 'K 54', date: '2025-04-16', key: 'sanwy_others', kind: 'alam', reading: null, label: 'الأربعاء من البصخة المقدسة' },
    // Baramhat 29 inside Holy Week: the monthly 29th key survives.
    { name: 'K 53 on Baramhat 29', date: '2026-04-07', key: '29', kind: 'alam', reading: null, label: 'الثلاثاء من البصخة المقدسة' },
    { name: 'K 55, Covenant Thursday', date: '2025-04-17', key: '7ames_el_ahd', kind: 'alam', reading: 'lent/55', label: 'خميس العهد' },
    { name: 'K 56, Good Friday', date: '2025-04-18', key: 'gomaa_azema', kind: 'alam', reading: null, label: 'الجمعة العظيمة' },
    { name: 'K 57, Joyous Saturday', date: '2025-04-19', key: 'sabt_farah_Sat', kind: 'kyama', reading: 'lent/57', label: 'سبت الفرح' },
  ])('$name', expectDay);
});

describe('Holy Fifty, Egypt, Apostles', () => {
  test.each<Case>([
    { name: 'K 2, Easter Monday', date: '2025-04-21', key: 'before_soud', kind: 'kyama', reading: 'fifty/2', label: 'الخمسين المقدسة' },
    { name: 'K 40, Ascension', date: '2025-05-29', key: 'soud', kind: 'kyama', reading: 'fifty/40', label: 'عيد الصعود' },
    { name: 'K 45', date: '2025-06-03', key: 'before_helol', kind: 'kyama', reading: 'fifty/45', label: 'الخمسين المقدسة' },
    { name: 'K 50, Pentecost', date: '2025-06-08', key: 'helol', kind: 'kyama', reading: 'fifty/50', label: 'عيد حلول الروح القدس' },
    { name: 'Bashans 24 after the Ascension', date: '2025-06-01', key: 'masr_before_helol', kind: 'kyama', reading: 'fifty/43', label: 'الخمسين المقدسة' },
    { name: 'Bashans 24 before the Ascension', date: '2024-06-01', key: 'masr_before_soud', kind: 'kyama', reading: 'fifty/28', label: 'الخمسين المقدسة' },
    { name: 'Bashans 24 after the Fifty', date: '2026-06-01', key: 'jesus_inside_egypt', reading: 'ayam/9/24', label: 'عيد دخول السيد المسيح أرض مصر' },
    { name: "Apostles' fast, Monday", date: '2025-06-09', key: 'rosol_days', reading: 'ayam/10/2', label: 'قطمارس الأيام' },
    { name: "Apostles' fast, Saturday", date: '2025-06-14', key: 'rosol_sat', reading: 'ayam/10/7', label: 'قطمارس الأيام' },
    { name: "Apostles' fast, Sunday", date: '2025-06-15', key: 'rosol_sun', reading: 'a7ad/10/2', label: 'قطمارس الآحاد الأسبوع الثانى' },
    { name: "Apostles' feast, Abib 5", date: '2025-07-12', key: 'eid_rosol_days', reading: 'ayam/11/5', label: 'قطمارس الأيام' },
    { name: 'Abib 6 keeps its Sunday key', date: '2025-07-13', key: 'sanwy_sun_2', reading: 'a7ad/11/1', label: 'قطمارس الآحاد الأسبوع الأول' },
  ])('$name', expectDay);
});

describe('Hatour, Kiahk and the Nativity', () => {
  test.each<Case>([
    { name: 'Hatour 15 is ordinary', date: '2025-11-24', key: 'sanwy_days2_fetar', reading: 'ayam/3/15', label: 'قطمارس الأيام' },
    { name: 'Hatour 16 opens the fast', date: '2025-11-25', key: 'hator_soom_melad_others', reading: 'ayam/3/16', label: 'بدء صوم الميلاد المجيد' },
    { name: 'Hatour 21, Sunday', date: '2025-11-30', key: 'hator_soom_melad_sun', reading: 'a7ad/3/3', label: 'قطمارس الآحاد الأسبوع الثالث' },
    { name: 'Hatour 29 on a weekday takes 29', date: '2025-12-08', key: '29', reading: 'ayam/3/29', label: 'صوم الميلاد' },
    { name: 'Hatour 29 on a Sunday', date: '2024-12-08', key: 'eid_beshara_sun', reading: 'lent/60', label: 'تذكار عيد البشارة' },
    { name: 'Kiahk 5, Sunday of week 1 (1742)', date: '2025-12-14', key: 'kiak_sun_1', reading: 'a7ad/4/1', label: 'قطمارس الآحاد الأسبوع الأول' },
    { name: 'Kiahk 11, Saturday of week 1 (1742)', date: '2025-12-20', key: 'kiak_sat_1', reading: 'ayam/4/11', label: 'صوم الميلاد' },
    { name: 'Kiahk 16, Thursday of week 2 (1742)', date: '2025-12-25', key: 'kiak_ayam_2', reading: 'ayam/4/16', label: 'صوم الميلاد' },
    { name: 'Kiahk 26, Sunday of week 4 (1742)', date: '2026-01-04', key: 'kiak_sun_4', reading: 'a7ad/4/4', label: 'قطمارس الآحاد الأسبوع الرابع' },
    { name: 'Kiahk 27, Monday of week 4 (1742)', date: '2026-01-05', key: 'kiak_ayam_4', reading: 'ayam/4/27', label: 'صوم الميلاد' },
    { name: 'Kiahk 27, Thursday of week 4 (1739)', date: '2023-01-05', key: 'kiak_ayam_4', reading: 'ayam/4/27', label: 'صوم الميلاد' },
    // Monday year 1740: the first Kiahk Sunday is Hatour 30.
    { name: 'Monday year, Hatour 23', date: '2023-12-03', key: 'hator_soom_melad_sun', reading: 'a7ad/3/4', label: 'قطمارس الآحاد الأسبوع الرابع' },
    { name: 'Monday year, Hatour 29 (Saturday)', date: '2023-12-09', key: '29', reading: 'ayam/3/29', label: 'صوم الميلاد' },
    { name: 'Monday year, Hatour 30', date: '2023-12-10', key: 'kiak_sun_1', reading: 'a7ad/4/1', label: 'قطمارس الآحاد الأسبوع الأول' },
    { name: 'Monday year, Kiahk 7', date: '2023-12-17', key: 'kiak_sun_2', reading: 'a7ad/4/2', label: 'قطمارس الآحاد الأسبوع الثانى' },
    { name: 'Monday year, Kiahk 21', date: '2023-12-31', key: 'kiak_sun_4', reading: 'a7ad/4/4', label: 'قطمارس الآحاد الأسبوع الرابع' },
    { name: 'Monday year, Kiahk 25', date: '2024-01-04', key: 'kiak_ayam_4', reading: 'ayam/4/25', label: 'صوم الميلاد' },
    // Tuesday year 1752 (a Kiahk-28 year): Hatour 29 and 30 belong to the first Kiahk week.
    { name: 'Tuesday year, Hatour 22', date: '2035-12-02', key: 'hator_soom_melad_sun', reading: 'a7ad/3/4', label: '' },
    { name: 'Tuesday year, Hatour 29', date: '2035-12-09', key: 'eid_beshara_sun', reading: 'lent/60', label: 'تذكار عيد البشارة' },
    { name: 'Tuesday year, Hatour 30', date: '2035-12-10', key: 'kiak_ayam_1', reading: 'ayam/3/30', label: 'صوم الميلاد' },
    { name: 'Tuesday year, Kiahk 6', date: '2035-12-16', key: 'kiak_sun_2', reading: 'a7ad/4/2', label: 'قطمارس الآحاد الأسبوع الثانى' },
    // 1741 also begins Kiahk on a Tuesday but is no Kiahk-28 year, so Hatour keeps the fast keys.
    { name: 'Tuesday Kiahk 1 without Kiahk 28, Hatour 30', date: '2024-12-09', key: 'hator_soom_melad_others', reading: 'ayam/3/30', label: 'صوم الميلاد' },
    { name: 'Tuesday Kiahk 1 without Kiahk 28, Kiahk 6', date: '2024-12-15', key: 'kiak_sun_2', reading: 'a7ad/4/1', label: 'قطمارس الآحاد الأسبوع الأول' },
    // Kiahk-28 year 1740.
    { name: 'Kiahk-28 year, Kiahk 26 Friday', date: '2024-01-05', key: 'barmoon_melad', reading: 'ayam/4/28', label: 'برمون الميلاد' },
    { name: 'Kiahk-28 year, Kiahk 27', date: '2024-01-06', key: 'barmoon_melad_lastday', kind: 'melad', reading: 'ayam/4/28', label: 'برمون الميلاد' },
    { name: 'Kiahk-28 year, Nativity on Sunday Kiahk 28', date: '2024-01-07', key: 'eid_melad', kind: 'melad', reading: 'ayam/4/29', label: 'عيد الميلاد المجيد' },
    { name: 'Kiahk-28 year, Kiahk 29', date: '2024-01-08', key: 'eid_melad', kind: 'melad', reading: 'ayam/4/29', label: 'عيد الميلاد المجيد' },
    { name: 'Kiahk-28 year 1752, Kiahk 27 Sunday', date: '2036-01-06', key: 'barmoon_melad_lastday', kind: 'melad', reading: 'ayam/4/28', label: 'برمون الميلاد' },
    // Ordinary years.
    { name: 'Kiahk 28 on a Monday', date: '2025-01-06', key: 'barmoon_melad_lastday', kind: 'melad', reading: 'ayam/4/28', label: 'برمون الميلاد' },
    { name: 'Kiahk 28 on a Tuesday', date: '2026-01-06', key: 'barmoon_melad_lastday', kind: 'melad', reading: 'ayam/4/28', label: 'برمون الميلاد' },
    { name: 'Nativity on Tuesday Kiahk 29', date: '2025-01-07', key: 'eid_melad', kind: 'melad', reading: 'ayam/4/29', label: 'عيد الميلاد المجيد' },
    { name: 'Nativity on Saturday Kiahk 29', date: '2023-01-07', key: 'eid_melad', kind: 'melad', reading: 'ayam/4/29', label: 'عيد الميلاد المجيد' },
    { name: 'Kiahk 30, Wednesday', date: '2025-01-08', key: 'eid_melad_after', reading: 'ayam/4/30', label: 'ثاني أيام عيد الميلاد المجيد' },
    { name: 'Kiahk 30, Sunday', date: '2023-01-08', key: 'eid_melad_after', reading: 'ayam/4/30', label: 'ثاني أيام عيد الميلاد المجيد' },
  ])('$name', expectDay);

  test('7 January is the Nativity every year from 1901 to 2099', () => {
    for (let y = 1901; y <= 2099; y++) {
      const day = classifyLiturgicalDay({ y, m: 1, d: 7 });
      expect({ y, key: day.key, kind: day.kind, label: day.label }).toEqual({
        y,
        key: 'eid_melad',
        kind: 'melad',
        label: 'عيد الميلاد المجيد',
      });
    }
  });
});

describe('Tobi and Amshir', () => {
  test.each<Case>([
    { name: 'Tobi 2, weekday', date: '2025-01-10', key: 'eid_melad_after', reading: 'ayam/5/2', label: '' },
    { name: 'Tobi 4, Sunday', date: '2025-01-12', key: 'eid_melad_after', reading: 'a7ad/5/1', label: 'قطمارس الآحاد الأسبوع الأول' },
    { name: 'Circumcision, Tobi 6', date: '2025-01-14', key: 'eid_7etan', reading: 'ayam/5/6', label: 'عيد الختان' },
    { name: 'Tobi 8, Thursday, is no eve', date: '2025-01-16', key: 'sanwy_days2_fetar', reading: 'ayam/5/8', label: 'قطمارس الأيام' },
    { name: 'Tobi 8, Friday', date: '2026-01-16', key: 'barmoon_gotas', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 9, Friday', date: '2025-01-17', key: 'barmoon_gotas', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 9, Saturday', date: '2026-01-17', key: 'barmoon_gotas_sat', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 10, Friday', date: '2024-01-19', key: 'barmoon_gotas_lastday', kind: 'gotas', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 10, Saturday', date: '2025-01-18', key: 'barmoon_gotas_lastday', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 10, Sunday', date: '2026-01-18', key: 'barmoon_gotas_lastday_sun', kind: 'gotas', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Tobi 10, Wednesday', date: '2023-01-18', key: 'barmoon_gotas_lastday', kind: 'gotas', reading: 'ayam/5/10', label: 'برمون عيد الغطاس' },
    { name: 'Epiphany on a Sunday', date: '2025-01-19', key: 'eid_gotas', kind: 'gotas', reading: 'ayam/5/11', label: 'عيد الغطاس' },
    { name: 'Epiphany on a Monday', date: '2026-01-19', key: 'eid_gotas', kind: 'gotas', reading: 'ayam/5/11', label: 'عيد الغطاس' },
    { name: 'Tobi 12 on a Sunday', date: '2024-01-21', key: 'eid_gotas_second_day', reading: 'ayam/5/12', label: 'ثاني أيام عيد الغطاس' },
    { name: 'Tobi 21', date: '2025-01-29', key: 'sanwy_others', reading: 'ayam/5/21', label: 'تذكار نياحة السيدة العذراء' },
    { name: 'Tobi 25, Sunday before Lent', date: '2025-02-02', key: 'sanwy_sun_1', reading: 'a7ad/5/4', label: 'قطمارس الآحاد الأسبوع الرابع' },
    { name: 'Tobi 29 takes no 29 key', date: '2025-02-06', key: 'sanwy_days2_fetar', reading: 'ayam/5/29', label: 'قطمارس الأيام' },
    { name: 'Presentation, Saturday', date: '2025-02-15', key: 'jesus_hakal', reading: 'ayam/6/8', label: 'عيد دخول السيد المسيح الهيكل' },
    { name: 'Presentation, Sunday', date: '2009-02-15', key: 'jesus_hakal', reading: 'ayam/6/8', label: 'عيد دخول السيد المسيح الهيكل' },
  ])('$name', expectDay);
});

describe('Thout and the rest of the year', () => {
  test.each<Case>([
    { name: 'Nayrouz, Thursday', date: '2025-09-11', key: 'nayrooz', reading: 'ayam/1/1', label: 'عيد النيروز-رأس السنة القبطية' },
    { name: 'Nayrouz, Sunday', date: '2022-09-11', key: 'nayrooz_sun', reading: 'a7ad/1/1', label: 'عيد النيروز-رأس السنة القبطية' },
    { name: 'Thout 2', date: '2025-09-12', key: 'nayrooz_after', reading: 'ayam/1/2', label: '' },
    { name: 'Thout 4, Sunday', date: '2025-09-14', key: 'nayrooz_sun_after', reading: 'a7ad/1/1', label: '' },
    { name: 'Thout 11, Sunday', date: '2025-09-21', key: 'nayrooz_sun_after', reading: 'a7ad/1/2', label: '' },
    { name: 'Thout 15, Sunday', date: '2022-09-25', key: 'nayrooz_sun_after', reading: 'a7ad/1/3', label: '' },
    { name: 'Cross feast, Thout 17', date: '2025-09-27', key: 'elSaleb', reading: 'ayam/1/17', label: 'عيد الصليب' },
    { name: 'Thout 18, Sunday', date: '2025-09-28', key: 'elSaleb_after', reading: 'ayam/1/18', label: 'عيد الصليب' },
    { name: 'Thout 22, Sunday', date: '2022-10-02', key: 'sanwy_sun_2', reading: 'a7ad/1/3', label: '' },
    { name: 'Thout 29, Sunday', date: '2022-10-09', key: 'eid_beshara_sun', reading: 'lent/60', label: 'تذكار عيد البشارة' },
    { name: 'ordinary weekday', date: '2025-10-07', key: 'sanwy_days2_fetar', reading: 'ayam/1/27', label: 'قطمارس الأيام' },
    { name: 'ordinary Sunday after the Apostles', date: '2025-08-03', key: 'sanwy_sun_2', reading: 'a7ad/11/4', label: 'قطمارس الآحاد الأسبوع الرابع' },
    { name: 'epagomenal Sunday', date: '2025-09-07', key: 'sanwy_sun_2', reading: 'a7ad/13/1', label: 'قطمارس الآحاد الأسبوع الأول' },
  ])('$name', expectDay);
});

describe('every day from 1900 to 2100', () => {
  test('has a key, and each year has 49 counted Lent days and 4 days without a reading', () => {
    const kinds = new Set(['', 'kyama', 'a7d_shaaneen', 'alam', 'melad', 'gotas']);
    for (let y = 1900; y <= 2100; y++) {
      let lentDays = 0;
      let withoutReading = 0;
      const last = dayNumber({ y, m: 12, d: 31 });
      for (let n = dayNumber({ y, m: 1, d: 1 }); n <= last; n++) {
        const day = classifyLiturgicalDay(dateFromDayNumber(n));
        if (day.key === '' || !kinds.has(day.kind)) expect(day).toBe(`a valid day on ${n}`);
        if (day.lentDay > 0) lentDays++;
        if (day.katamars === null) withoutReading++;
      }
      expect({ y, lentDays, withoutReading }).toEqual({ y, lentDays: 49, withoutReading: 4 });
    }
  });

  test('Lent days run 1 to 49 from the first Monday to Palm Sunday', () => {
    for (const y of [1900, 1950, 2024, 2025, 2099, 2100]) {
      const easter = orthodoxEaster(y);
      expect(classifyLiturgicalDay(addDays(easter, -55)).lentDay).toBe(1);
      expect(classifyLiturgicalDay(addDays(easter, -7)).lentDay).toBe(49);
      expect(classifyLiturgicalDay(addDays(easter, -56)).lentDay).toBe(-1);
    }
  });
});

describe('katamarsKey', () => {
  test.each<{ name: string; ref: KatamarsRef | null; key: string | null }>([
    { name: 'weekday reading', ref: { kind: 'ayam', month: 4, day: 29 }, key: 'ayam/4/29' },
    { name: 'Sunday reading', ref: { kind: 'a7ad', month: 1, n: 3 }, key: 'a7ad/1/3' },
    { name: 'Lent', ref: { kind: 'lent', n: 60 }, key: 'lent/60' },
    { name: 'Fifty', ref: { kind: 'fifty', n: 1 }, key: 'fifty/1' },
    { name: 'Jonah', ref: { kind: 'younan', n: 4 }, key: 'younan/4' },
    { name: 'no reading', ref: null, key: null },
  ])('$name', ({ ref, key }) => {
    expect(katamarsKey(ref)).toBe(key);
  });
});

describe('synaxariumKey', () => {
  test.each([
    { name: 'Easter', date: '2025-04-20', key: 'kyama' },
    { name: 'Ascension', date: '2025-05-29', key: 'soud' },
    { name: 'Pentecost', date: '2025-06-08', key: 'helol' },
    { name: 'a day of the Fifty', date: '2025-04-21', key: '8/13' },
    { name: 'Nativity of an ordinary year', date: '2025-01-07', key: '4/29' },
    { name: 'Nativity of a Kiahk-28 year', date: '2024-01-07', key: '4/28' },
    { name: 'epagomenal day', date: '2025-09-06', key: '13/1' },
  ])('$name', ({ date, key }) => {
    expect(synaxariumKey(parseIsoDate(date))).toBe(key);
  });
});

describe('litanySeason', () => {
  test.each([
    { name: 'Babah 9', date: '2025-10-19', season: 'meyah' },
    { name: 'Babah 10', date: '2025-10-20', season: 'zoro3' },
    { name: 'Tobi 10', date: '2025-01-18', season: 'zoro3' },
    { name: 'Tobi 11', date: '2025-01-19', season: 'ahweya' },
    { name: 'Baouna 11', date: '2025-06-18', season: 'ahweya' },
    { name: 'Baouna 12', date: '2025-06-19', season: 'meyah' },
    { name: 'epagomenal day', date: '2025-09-08', season: 'meyah' },
    { name: 'Thout 1', date: '2025-09-11', season: 'meyah' },
  ])('$name', ({ date, season }) => {
    expect(litanySeason(parseIsoDate(date))).toBe(season);
  });
});
