// Hands the arrow keys to the slides: the first slide of the selected item is
// selected and the focus leaves the list or field that had it.
import { useLibraryStore } from './libraryStore';

export function focusSlides(): void {
  const state = useLibraryStore.getState();
  const song = state.getSelectedSong();
  if (song && song.slides.length > 0) state.selectSlideIndex(0);
  const active = document.activeElement;
  if (active instanceof HTMLElement) active.blur();
}
