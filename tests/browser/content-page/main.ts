// The page the content browser checks and figures drive: the program's own
// content modules, built by Vite, with handles on `window`.
import { loadBibleVersion } from '../../../web/library/bibleLoader';
import { songsFromDb } from '../../../web/library/songs';
import type { SongsDb } from '../../../web/library/types';
import { decryptToText, encryptToText, fetchEncrypted } from '../../../web/platform/dataCrypto';

/**
 * Loads a built-in file as the program does and reports how long it took and
 * the longest stretch in which the page could not run a 4 ms timer or a frame.
 */
async function measureLoad(kind: 'bible' | 'songs', name: string) {
  let lastTick = performance.now();
  let timerGap = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    timerGap = Math.max(timerGap, now - lastTick);
    lastTick = now;
  }, 4);
  let lastFrame = performance.now();
  let frameGap = 0;
  let frames = true;
  const frame = () => {
    const now = performance.now();
    frameGap = Math.max(frameGap, now - lastFrame);
    lastFrame = now;
    if (frames) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const start = performance.now();
  let count: number;
  if (kind === 'bible') count = (await loadBibleVersion(name)).length;
  else count = songsFromDb(await fetchEncrypted<SongsDb>(name)).length;
  const ms = performance.now() - start;
  clearInterval(timer);
  frames = false;
  timerGap = Math.max(timerGap, performance.now() - lastTick);
  return { ms, count, timerGap, frameGap };
}

Object.assign(window, { content: { loadBibleVersion, decryptToText, encryptToText, fetchEncrypted, measureLoad } });
document.body.dataset.ready = '1';
