import { expect, test } from 'vitest';

import { stripInlineVideos } from './inlineVideos';

test('inline videos are removed at any depth; other values are kept', () => {
  const templates = [
    {
      id: 'tpl-1',
      bgUrl: 'data:video/mp4;base64,AAAA',
      layers: [{ id: 'l1', videoUrl: 'data:video/webm;base64,BB', imageUrl: 'data:image/png;base64,CC' }],
      urls: ['keep', 'data:video/mp4;x'],
    },
  ];
  const { templates: cleaned, removed } = stripInlineVideos(templates);
  expect(removed).toBe(3);
  expect(cleaned).toEqual([
    { id: 'tpl-1', layers: [{ id: 'l1', imageUrl: 'data:image/png;base64,CC' }], urls: ['keep', undefined] },
  ]);
  expect(templates[0].bgUrl).toBe('data:video/mp4;base64,AAAA');
});

test('with nothing to remove the very same list comes back, so the store sees no change', () => {
  const templates = [{ id: 'tpl-1', layers: [{ videoUrl: '/assets/background-videos/loop1.mp4' }] }];
  expect(stripInlineVideos(templates).templates).toBe(templates);
});
