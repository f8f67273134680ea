// The media slice: the media library's files and folders, the selection in
// the content column and the page images made for them.
import { showSnack } from '../platform/notices';
import type { SliceCreator } from '../platform/storeHost';
import { stripInlineVideos } from './inlineVideos';
import type { MediaFile, MediaFolder, RenderingProgress } from './mediaTypes';

export interface MediaSlice {
  mediaFiles: MediaFile[];
  mediaFolders: MediaFolder[];
  selectedMediaFileId: string | null;
  /** -1 while no page is chosen. */
  selectedMediaPageIndex: number;
  /** Page-image addresses per media-file id, in page order. */
  slideImages: Record<string, string[]>;
  renderingProgress: RenderingProgress | null;

  setSlideImages(fileId: string, urls: string[]): void;
  setRenderingProgress(progress: RenderingProgress | null): void;
}

export const createMediaSlice: SliceCreator<MediaSlice> = (set) => ({
  mediaFiles: [],
  mediaFolders: [],
  selectedMediaFileId: null,
  selectedMediaPageIndex: -1,
  slideImages: {},
  renderingProgress: null,

  setSlideImages: (fileId, urls) => set((s) => ({ slideImages: { ...s.slideImages, [fileId]: urls } })),
  setRenderingProgress: (renderingProgress) => set({ renderingProgress }),
});

const INLINE_VIDEO_NOTICE_DELAY = 3000;

/**
 * Templates without inline videos. The same list comes back when there was
 * none; otherwise a cleaned copy, and the operator is told a little later.
 */
export function dropInlineVideos<T>(templates: T[]): T[] {
  const result = stripInlineVideos(templates);
  if (result.removed > 0) {
    setTimeout(
      () =>
        showSnack(
          'أُزيل فيديو محفوظ داخل قالب لأنه كان يستهلك الذاكرة — اختره مرة أخرى من محرر القوالب',
          'error',
        ),
      INLINE_VIDEO_NOTICE_DELAY,
    );
  }
  return result.templates;
}
