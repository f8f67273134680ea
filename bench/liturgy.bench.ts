// Liturgy engine figures for the day picker: every day from 1900 to 2100.
// Run: npx vite-node bench/liturgy.bench.ts

import { dateFromDayNumber, dayNumber, toCopticDate, type CalendarDate } from '../web/liturgy/copticCalendar';
import { classifyLiturgicalDay, litanySeason, synaxariumKey } from '../web/liturgy/liturgicalDay';
import { bakerColumnKey, psalmodyColumnKey } from '../web/liturgy/seasonColumns';

const ROUNDS = 7;

const dates: CalendarDate[] = [];
for (let n = dayNumber({ y: 1900, m: 1, d: 1 }); n <= dayNumber({ y: 2100, m: 12, d: 31 }); n++) {
  dates.push(dateFromDayNumber(n));
}

// Results are folded into this so the work cannot be optimised away.
let sink = 0;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function nowNs(): number {
  return Number(process.hrtime.bigint());
}

/** Cost of reading the clock twice, taken off the per-call figures. */
function timerOverheadNs(): number {
  const samples: number[] = [];
  for (let i = 0; i < 100_000; i++) {
    const t0 = nowNs();
    samples.push(nowNs() - t0);
  }
  return median(samples);
}

interface Figures {
  firstPassMs: number;
  medianPassMs: number;
  meanPerDateNs: number;
  medianPerDateNs: number;
}

function measure(work: (d: CalendarDate) => number, overheadNs: number): Figures {
  const passes: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = nowNs();
    for (const d of dates) sink += work(d);
    passes.push(nowNs() - t0);
  }
  const perDate: number[] = new Array(dates.length);
  for (let i = 0; i < dates.length; i++) {
    const t0 = nowNs();
    sink += work(dates[i]);
    perDate[i] = nowNs() - t0 - overheadNs;
  }
  const medianPass = median(passes);
  return {
    firstPassMs: passes[0] / 1e6,
    medianPassMs: medianPass / 1e6,
    meanPerDateNs: medianPass / dates.length,
    medianPerDateNs: Math.max(0, median(perDate)),
  };
}

function report(name: string, f: Figures): void {
  console.log(
    `${name.padEnd(36)} first pass ${f.firstPassMs.toFixed(1).padStart(7)} ms  ` +
      `median pass ${f.medianPassMs.toFixed(1).padStart(7)} ms  ` +
      `mean ${(f.meanPerDateNs / 1000).toFixed(3).padStart(7)} µs/date  ` +
      `median ${(f.medianPerDateNs / 1000).toFixed(3).padStart(7)} µs/date`,
  );
}

const overhead = timerOverheadNs();
console.log(`liturgy engine, ${dates.length} dates (1900-01-01 to 2100-12-31), ${ROUNDS} passes each`);
console.log(`timer overhead ${overhead} ns per reading pair (subtracted from per-date medians)\n`);

report('toCopticDate', measure((d) => toCopticDate(d).d, overhead));
report('classifyLiturgicalDay', measure((d) => classifyLiturgicalDay(d).key.length, overhead));
report('bakerColumnKey + psalmodyColumnKey', measure((d) => bakerColumnKey(d).length + psalmodyColumnKey(d).length, overhead));
report(
  'day picker set (all keys of a date)',
  measure(
    (d) =>
      classifyLiturgicalDay(d).key.length +
      synaxariumKey(d).length +
      litanySeason(d).length +
      bakerColumnKey(d).length +
      psalmodyColumnKey(d).length,
    overhead,
  ),
);
console.log('\ntargets: toCopticDate under 1 µs, full classification under 20 µs per date');
if (sink === -1) console.log(sink);
