import { expect, test, vi } from 'vitest';

import { teardownOutputPage } from './outputTeardown';

// Clearing the page's timers by number works in the web view, not under Node's timers, so it is not checked here.
test('teardown lets media go, unmounts and leaves a black, empty page', () => {
  document.body.innerHTML = '<div id="root"><video src="http://127.0.0.1:1/v.mp4"><source src="a.mp4"></video></div>';
  const video = document.querySelector('video')!;
  const pause = vi.spyOn(video, 'pause').mockImplementation(() => {});
  vi.spyOn(video, 'load').mockImplementation(() => {});
  const unmount = vi.fn(() => {
    throw new Error('already unmounted');
  });

  teardownOutputPage(unmount);

  expect(pause).toHaveBeenCalled();
  expect(video.hasAttribute('src')).toBe(false);
  expect(video.querySelector('source')).toBeNull();
  expect(unmount).toHaveBeenCalledOnce();
  expect(document.body.childNodes).toHaveLength(0);
  expect(document.body.style.background).toBe('rgb(0, 0, 0)');
  expect(document.documentElement.style.background).toBe('rgb(0, 0, 0)');
});
