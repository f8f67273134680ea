import { describe, expect, test } from 'vitest';
import { parseIsoDate } from './copticCalendar';
import { bakerColumnKey, psalmodyColumnKey } from './seasonColumns';

interface Case {
  name: string;
  date: string;
  baker: string;
  psalmody: string;
}

function expectColumns({ date, baker, psalmody }: Case): void {
  const d = parseIsoDate(date);
  expect({ baker: bakerColumnKey(d), psalmody: psalmodyColumnKey(d) }).toEqual({ baker, psalmody });
}

// 1740 (2023–24) is a Kiahk-28 year whose Kiahk 1 is a Monday; Kiahk 1 of 1741 (2024–25) is a
// Tuesday, of 1742 (2025–26) a Wednesday.

describe('Easter, Jonah and Great Lent', () => {
  test.each<Case>([
    { name: 'Easter', date: '2025-04-20', baker: 'kyama_sun', psalmody: 'kyama_sun' },
    { name: 'Jonah, Monday', date: '2025-02-10', baker: 'soom_Younah_mon', psalmody: 'soom_Younah_mon' },
    { name: 'Jonah on Amshir 8 keeps the weekday key', date: '2022-02-15', baker: 'sanwy_tue', psalmody: 'sanwy_tue' },
    { name: 'K 1', date: '2025-02-22', baker: 'sanwy_sat', psalmody: 'sanwy_sat' },
    { name: 'K 2', date: '2025-02-23', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'K 2 on Amshir 8', date: '2026-02-15', baker: 'jesus_hakal_sun', psalmody: 'jesus_hakal_sun' },
    { name: 'K 3, first Monday', date: '2025-02-24', baker: 'soom_mon_refaa', psalmody: 'soom_mon_refaa' },
    { name: 'K 9, first Sunday', date: '2025-03-02', baker: 'soom_kber_week1_sun', psalmody: 'soom_kber_week1_sun' },
    { name: 'K 10', date: '2025-03-03', baker: 'soom_kber_mon', psalmody: 'soom_kber_mon' },
    { name: 'K 16, second Sunday', date: '2025-03-09', baker: 'soom_kber_week1_sun', psalmody: 'soom_kber_week2_sun' },
    { name: 'K 44, sixth Sunday', date: '2025-04-06', baker: 'soom_kber_week1_sun', psalmody: 'soom_kber_week6_sun' },
    { name: 'Baramhat 10 in Lent', date: '2025-03-19', baker: 'elSaleb_wed', psalmody: 'elSaleb_wed' },
    { name: 'Baramhat 29 in Lent', date: '2025-04-07', baker: 'eid_beshara_mon', psalmody: 'eid_beshara_mon' },
    { name: 'Baramhat 29 on a Lent Sunday', date: '2024-04-07', baker: 'eid_beshara_sun', psalmody: 'eid_beshara_sun' },
    // The classifier still calls this day the Annunciation; the columns stop one day earlier.
    { name: 'Baramhat 29 on K 49', date: '2023-04-07', baker: 'Soom_Friday_khetam', psalmody: 'Soom_Friday_khetam' },
    { name: 'K 49', date: '2025-04-11', baker: 'Soom_Friday_khetam', psalmody: 'Soom_Friday_khetam' },
    { name: 'K 50', date: '2025-04-12', baker: 'Sabt_azzr', psalmody: 'Sabt_azzr' },
    { name: 'K 51, Palm Sunday', date: '2025-04-13', baker: 'a7d_shaaneen', psalmody: 'a7d_shaaneen' },
    { name: 'K 52', date: '2025-04-14', baker: 'soom_kber_mon', psalmody: 'soom_kber_mon' },
    { name: 'K 53 on Baramhat 29', date: '2026-04-07', baker: 'soom_kber_tue', psalmody: 'soom_kber_tue' },
    { name: 'K 55, Covenant Thursday', date: '2025-04-17', baker: 'thurs ahd', psalmody: 'soom_kber_thu' },
    { name: 'K 57, Joyous Saturday', date: '2025-04-19', baker: 'sat nour', psalmody: 'soom_kber_sat' },
  ])('$name', expectColumns);
});

describe('Holy Fifty, Egypt, Apostles', () => {
  test.each<Case>([
    { name: 'K 2', date: '2025-04-21', baker: 'sham_nessim', psalmody: 'sham_nessim' },
    { name: 'K 3', date: '2025-04-22', baker: 'kyama_mon', psalmody: 'kyama_tue' },
    { name: 'K 7, Saturday', date: '2025-04-26', baker: 'sats_50', psalmody: 'kyama_sat' },
    { name: 'K 8, Thomas Sunday', date: '2025-04-27', baker: 'sun_toma', psalmody: 'sun_toma' },
    { name: 'K 15', date: '2025-05-04', baker: 'kyama_sun_2', psalmody: 'kyama_sun_2' },
    { name: 'K 22', date: '2025-05-11', baker: 'kyama_mon', psalmody: 'kyama_sun_3' },
    { name: 'K 40, Ascension', date: '2025-05-29', baker: 'soud', psalmody: 'soud' },
    { name: 'K 45', date: '2025-06-03', baker: 'soud_tue', psalmody: 'soud_tue' },
    { name: 'K 50, Pentecost', date: '2025-06-08', baker: 'helol', psalmody: 'helol' },
    { name: 'Bashans 24 on Sunday K 43', date: '2025-06-01', baker: 'masr_50_days_after 39', psalmody: 'masr_50_sun' },
    { name: 'Bashans 24 on Saturday K 42', date: '2041-06-01', baker: 'masr_50_sat_after 39', psalmody: 'masr_50_sat' },
    { name: 'Bashans 24 on Saturday K 28', date: '2024-06-01', baker: 'masr_50_sat', psalmody: 'masr_50_sat' },
    { name: 'Bashans 24 after the Fifty', date: '2026-06-01', baker: 'jesus_inside_egypt_mon', psalmody: 'jesus_inside_egypt_mon' },
    { name: "Apostles' fast", date: '2025-06-09', baker: 'rosol_soom_mon', psalmody: 'rosol_soom_mon' },
    { name: "Apostles' feast, Abib 5", date: '2025-07-12', baker: 'rosol_sat', psalmody: 'rosol_sat' },
    { name: 'Abib 6, Sunday', date: '2025-07-13', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
  ])('$name', expectColumns);
});

describe('Hatour, Kiahk and the Nativity', () => {
  test.each<Case>([
    { name: 'Kiahk 16, Thursday of week 2', date: '2025-12-25', baker: 'kiak_2_thus', psalmody: 'sanwy_thu' },
    { name: 'Kiahk 5, Sunday of week 1', date: '2025-12-14', baker: 'kiak_1_sun', psalmody: 'sanwy_sun_1' },
    { name: 'Kiahk 27, Monday of week 4', date: '2026-01-05', baker: 'kiak_4_mon', psalmody: 'sanwy_mon' },
    { name: 'Hatour 29 on a weekday', date: '2025-12-08', baker: '29_mon', psalmody: '29_mon' },
    { name: 'Monday year, Hatour 29', date: '2023-12-09', baker: '29_sat', psalmody: '29_sat' },
    { name: 'Monday year, Hatour 30', date: '2023-12-10', baker: 'kiak_1_sun', psalmody: 'sanwy_sun_1' },
    { name: 'Monday year, Kiahk 7', date: '2023-12-17', baker: 'kiak_2_sun', psalmody: 'sanwy_sun_1' },
    // Here a Tuesday Kiahk 1 moves Hatour 29 and 30 into the first week in every year.
    { name: 'Tuesday year, Hatour 29', date: '2024-12-08', baker: 'kiak_1_sun', psalmody: '29_sun_2' },
    { name: 'Tuesday year, Hatour 30', date: '2024-12-09', baker: 'kiak_1_mon', psalmody: 'sanwy_mon' },
    { name: 'Tuesday year, Kiahk 6', date: '2024-12-15', baker: 'kiak_2_sun', psalmody: 'sanwy_sun_1' },
    { name: 'Kiahk-28 year, Kiahk 26 Friday', date: '2024-01-05', baker: 'barmoon_melad_fri', psalmody: 'barmoon_melad_fri' },
    { name: 'Kiahk-28 year, Kiahk 27', date: '2024-01-06', baker: 'barmoon_melad_sat', psalmody: 'barmoon_melad_sat' },
    { name: 'Kiahk-28 year, Kiahk 28', date: '2024-01-07', baker: 'eid_melad_sun', psalmody: 'eid_melad_sun' },
    { name: 'Kiahk-28 year, Kiahk 29', date: '2024-01-08', baker: 'eid_melad_mon', psalmody: 'eid_melad_mon' },
    { name: 'Kiahk-28 year, Kiahk 28 on a Monday', date: '2036-01-07', baker: 'eid_melad_mon', psalmody: 'eid_melad_mon' },
    { name: 'Kiahk 28 on a Monday', date: '2025-01-06', baker: 'barmoon_melad_mon', psalmody: 'sanwy_mon' },
    { name: 'Kiahk 28 on a Tuesday', date: '2026-01-06', baker: 'barmoon_melad_tue', psalmody: 'sanwy_tue' },
    { name: 'Kiahk 28 on a Friday', date: '2023-01-06', baker: 'barmoon_melad_fri', psalmody: 'barmoon_melad_fri' },
    { name: 'Kiahk 29 on a Tuesday', date: '2025-01-07', baker: 'eid_melad_tue', psalmody: 'eid_melad_tue' },
    { name: 'Kiahk 30 on a Wednesday', date: '2025-01-08', baker: 'eid_melad_after_wed', psalmody: 'eid_melad_wed' },
    { name: 'Kiahk 30 on a Sunday', date: '2023-01-08', baker: 'eid_melad_after_sun', psalmody: 'eid_melad_sun' },
  ])('$name', expectColumns);
});

describe('Tobi, Amshir, Thout and ordinary days', () => {
  test.each<Case>([
    { name: 'Tobi 4, Sunday', date: '2025-01-12', baker: 'eid_melad_after_sun', psalmody: 'eid_melad_sun' },
    { name: 'Tobi 2, Friday', date: '2025-01-10', baker: 'eid_melad_after_fri', psalmody: 'eid_melad_fri' },
    { name: 'Tobi 6', date: '2025-01-14', baker: 'eid_7etan_tue', psalmody: 'eid_7etan_tue' },
    { name: 'Tobi 8, Friday', date: '2026-01-16', baker: 'barmoon_gotas_fri', psalmody: 'barmoon_gotas_fri' },
    { name: 'Tobi 10, Sunday', date: '2026-01-18', baker: 'barmoon_gotas_sun', psalmody: 'barmoon_gotas_sun' },
    { name: 'Tobi 10, Wednesday', date: '2023-01-18', baker: 'barmoon_gotas_wed', psalmody: 'barmoon_gotas_wed' },
    { name: 'Epiphany, Sunday', date: '2025-01-19', baker: 'eid_gotas_sun', psalmody: 'eid_gotas_sun' },
    { name: 'Tobi 12, Sunday', date: '2024-01-21', baker: 'eid_after_gotas_sun', psalmody: 'eid_gotas_sun' },
    { name: 'Tobi 12, Monday', date: '2025-01-20', baker: 'eid_after_gotas_mon', psalmody: 'eid_gotas_mon' },
    { name: 'Tobi 29, Sunday', date: '2022-02-06', baker: 'sanwy_sun_1', psalmody: '29_sun_1' },
    { name: 'Tobi 29, Thursday', date: '2025-02-06', baker: 'sanwy_thu', psalmody: '29_thu' },
    { name: 'Amshir 8, Saturday', date: '2025-02-15', baker: 'jesus_hakal_sat', psalmody: 'jesus_hakal_sat' },
    { name: 'Amshir 8, Sunday', date: '2009-02-15', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'Transfiguration, Mesra 13', date: '2025-08-19', baker: 'tagali_tue', psalmody: 'tagali_tue' },
    { name: 'Sunday in the Fast of the Virgin', date: '2025-08-10', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'Nayrouz, Thursday', date: '2025-09-11', baker: 'nayrooz_thu', psalmody: 'nayrooz_thu' },
    { name: 'Thout 4, Sunday', date: '2025-09-14', baker: 'nayrooz_sun', psalmody: 'nayrooz_sun' },
    { name: 'Thout 17', date: '2025-09-27', baker: 'elSaleb_sat', psalmody: 'elSaleb_sat' },
    { name: 'Thout 22, Sunday', date: '2022-10-02', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'Thout 29, Sunday', date: '2022-10-09', baker: 'sanwy_sun_2', psalmody: 'sanwy_sun_2' },
    { name: 'ordinary weekday', date: '2025-10-07', baker: 'sanwy_tue', psalmody: 'sanwy_tue' },
    { name: 'Sunday before Lent', date: '2025-02-02', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'Sunday after the Apostles', date: '2025-08-03', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
    { name: 'epagomenal Sunday', date: '2025-09-07', baker: 'sanwy_sun_1', psalmody: 'sanwy_sun_1' },
  ])('$name', expectColumns);
});
