// Tearing an output page down when its window is about to go: media let go of
// their files, the React tree unmounted, every timer cleared, and a black,
// empty document left behind.

function releaseMedia(): void {
  for (const element of Array.from(document.querySelectorAll('video, audio'))) {
    try {
      const media = element as HTMLMediaElement;
      media.pause();
      media.removeAttribute('src');
      for (const source of Array.from(media.querySelectorAll('source'))) source.remove();
      media.srcObject = null;
      media.load();
    } catch {
      // One stubborn element must not keep the others.
    }
  }
}

function clearAllTimers(): void {
  const highest = window.setTimeout(() => {}, 0);
  for (let id = 0; id <= highest; id += 1) {
    window.clearTimeout(id);
    window.clearInterval(id);
  }
}

export function teardownOutputPage(unmount: () => void): void {
  releaseMedia();
  try {
    unmount();
  } catch {
    // The page is being emptied either way.
  }
  clearAllTimers();
  document.documentElement.style.background = '#000';
  document.body.style.background = '#000';
  while (document.body.firstChild) document.body.removeChild(document.body.firstChild);
}
