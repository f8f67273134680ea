import '@testing-library/jest-dom/vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore } from '../app/store';
import { numberJumpStore } from '../live/numberJump';
import { LibraryPanel } from './LibraryPanel';
import type { Song } from './types';

const makeSong = (i: number, extra: Partial<Song> = {}): Song => ({
  id: `s${i}`,
  title: `ترنيمة رقم ${i}`,
  tags: ['ترانيم'],
  slides: [{ id: `s${i}-0`, content: `السطر الأول ${i}` }],
  ...extra,
});

function load(songs: Song[]) {
  useAppStore.setState({ songs, songsLoaded: true });
}

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  // The English pairing load has no file to read here.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  // jsdom has no layout; the list scrolls nothing
  Element.prototype.scrollIntoView = () => {};
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('hymns list', () => {
  test('75 hymns: 20 shown, the more button names 55, one click shows 70, arrows onto row 69 show all', () => {
    load(Array.from({ length: 75 }, (_, i) => makeSong(i)));
    render(<LibraryPanel />);
    expect(document.querySelectorAll('[data-song-id]')).toHaveLength(20);
    fireEvent.click(screen.getByText('عرض المزيد — 55 ترنيمة متبقية'));
    expect(document.querySelectorAll('[data-song-id]')).toHaveLength(70);
    act(() => useAppStore.getState().selectSong('s67'));
    fireEvent.keyDown(document.querySelector('[data-hymns-list]')!, { key: 'ArrowDown' });
    expect(useAppStore.getState().selectedSongId).toBe('s68');
    expect(document.querySelectorAll('[data-song-id]')).toHaveLength(75);
  });

  test('Enter belongs to the number jump while typed digits are pending', () => {
    load([makeSong(1), makeSong(2)]);
    render(<LibraryPanel />);
    const list = document.querySelector('[data-hymns-list]')!;
    act(() => useAppStore.getState().selectSong('s2'));
    numberJumpStore.setState({ digits: '5' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(useAppStore.getState().selectedSlideIndex).toBe(-1);
    numberJumpStore.setState({ digits: '' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(useAppStore.getState().selectedSlideIndex).toBe(0);
  });

  test('the header counts hymns tagged as such; the instrumental toggle resets the list to 20', () => {
    load([
      ...Array.from({ length: 30 }, (_, i) => makeSong(i, i < 22 ? { instrumental: { localFile: '/a.mp3' } } : {})),
      makeSong(99, { tags: ['أخرى'] }),
    ]);
    render(<LibraryPanel />);
    expect(screen.getByText('30 ترنيمة')).toBeInTheDocument();
    fireEvent.click(screen.getByText('عرض المزيد — 10 ترنيمة متبقية'));
    fireEvent.click(screen.getByRole('button', { name: 'موسيقى' }));
    expect(document.querySelectorAll('[data-song-id]')).toHaveLength(20);
    expect(screen.getByText('عرض المزيد — 2 ترنيمة متبقية')).toBeInTheDocument();
  });

  test('own songs offer delete, edited built-ins revert, built-ins nothing', () => {
    load([makeSong(1), makeSong(2, { isCustom: true }), makeSong(3, { isCustom: true, editedBuiltin: true })]);
    render(<LibraryPanel />);
    expect(screen.queryByTitle('حذف')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('استرجاع'));
    expect(screen.getByText('حذف تعديلاتك واسترجاع "ترنيمة رقم 3" الأصلية؟')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('حذف'));
    expect(screen.getByText('هل تريد حذف "ترنيمة رقم 2"؟')).toBeInTheDocument();
    fireEvent.click(within(document.querySelector('[data-delete-confirm]') as HTMLElement).getByRole('button', { name: 'حذف' }));
    expect(useAppStore.getState().songs.map((s) => s.id)).toEqual(['s1', 's3']);
  });
});

describe('search in the panel', () => {
  test('typing hides the tabs, results come 500 ms later, a Bible pick opens the chapter without going live', () => {
    vi.useFakeTimers();
    load([makeSong(1, { title: 'الإلَه القدير' })]);
    useAppStore.getState().loadBibleData([
      { id: 'jn', name: 'يوحنا', chapters: [{ chapter: 3, verses: [{ book: 'يوحنا', chapter: 3, verse: 16, text: 'لأنه هكذا أحب الله العالم' }] }] },
    ]);
    render(<LibraryPanel />);
    const input = screen.getByPlaceholderText('ابحث في الترانيم، الكتاب المقدس، الألحان...');
    fireEvent.change(input, { target: { value: 'اله' } });
    expect(screen.queryByText('كتاب مقدس', { selector: '[aria-pressed]' })).toBeInTheDocument(); // the kind bar
    expect(screen.getByText('جارٍ البحث...')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(500));
    expect(document.querySelectorAll('[data-result-kind="song"]')).toHaveLength(1);
    expect(document.querySelector('mark')?.textContent).toBe('إلَه');

    fireEvent.change(input, { target: { value: 'يوحنا ٣' } });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.click(document.querySelector('[data-result-kind="bible"]')!);
    const state = useAppStore.getState();
    expect(state.selectedSongId).toBe('bible-يوحنا-3');
    expect(state.liveSlide).toBeNull();

    fireEvent.change(input, { target: { value: '' } });
    expect(document.querySelector('[data-hymns-list]')).toBeInTheDocument();
  });

  test('liturgy texts, which the panel cannot open yet, are offered neither as a tab nor as a search kind', () => {
    vi.useFakeTimers();
    load([makeSong(1, { title: 'تسبحة نصف الليل' })]);
    render(<LibraryPanel />);
    expect(screen.queryByText('ألحان وقداسات')).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('ابحث في الترانيم، الكتاب المقدس، الألحان...'), { target: { value: 'تسبحة' } });
    act(() => vi.advanceTimersByTime(500));
    expect(document.querySelectorAll('[data-result-kind="song"]')).toHaveLength(1);
    expect(screen.queryByText('كتاب مقدس', { selector: '[aria-pressed]' })).toBeInTheDocument();
    expect(screen.queryByText('ألحان وقداسات')).toBeNull();
  });

  test('arrow keys wrap through results and Enter opens the highlighted one', () => {
    vi.useFakeTimers();
    load([makeSong(1, { title: 'رب أ' }), makeSong(2, { title: 'رب ب' }), makeSong(3, { title: 'رب ج' })]);
    render(<LibraryPanel />);
    const input = screen.getByPlaceholderText('ابحث في الترانيم، الكتاب المقدس، الألحان...');
    fireEvent.change(input, { target: { value: 'رب' } });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(useAppStore.getState().selectedSongId).toBe('s3');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(useAppStore.getState().selectedSongId).toBe('s1');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'Enter' });
    const state = useAppStore.getState();
    expect(state.selectedSongId).toBe('s2');
    expect(state.selectedSlideIndex).toBe(0);
  });
});
