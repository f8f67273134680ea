import { describe, expect, test } from 'vitest';

import { dropInlineVideos, readStoredTemplates, normalizeTemplates, templatesFileText } from './templateLoad';
import { DEFAULT_TEMPLATE } from './templateModel';

const NOW = 1_700_000_000_000;
const t = (id: unknown, extra: Record<string, unknown> = {}) => ({ id, name: 'n', layers: [], ...extra });

describe('readStoredTemplates', () => {
  const mine = [t('tpl-1')];
  const older = [t('tpl-old')];
  const cases = [
    { name: 'file list wins over the settings list', file: { version: 1, templates: mine }, settings: older, expected: ['tpl-1'] },
    { name: 'no file: the older settings list', file: undefined, settings: older, expected: ['tpl-old'] },
    { name: 'file without a list: the settings list', file: { version: 1, templates: 'x' }, settings: older, expected: ['tpl-old'] },
    { name: 'file that is not an object', file: [t('a')], settings: undefined, expected: null },
    { name: 'empty file list keeps the built-in template', file: { templates: [] }, settings: older, expected: null },
    { name: 'neither', file: undefined, settings: { a: 1 }, expected: null },
  ];
  test.each(cases)('$name', ({ file, settings, expected }) => {
    const { templates } = readStoredTemplates(file, settings, NOW);
    expect(templates?.map((x) => x.id) ?? null).toEqual(expected);
  });

  test('inline videos are removed at any depth and counted; other data URLs stay', () => {
    const file = {
      templates: [
        t('tpl-1', {
          defaultImageUrl: 'data:video/mp4;base64,AAAA',
          layers: [
            { id: 'bg', type: 'background', bgType: 'video', bgUrl: 'data:video/webm;base64,BBBB' },
            { id: 'img', type: 'image', imageUrl: 'data:image/png;base64,CCCC', extra: { deep: ['data:video/x', 'keep'] } },
          ],
        }),
      ],
    };
    const { templates, droppedInlineVideos } = readStoredTemplates(file, undefined, NOW);
    expect(droppedInlineVideos).toBe(3);
    const [loaded] = templates!;
    expect('defaultImageUrl' in loaded).toBe(false);
    expect(loaded.layers[0]).toEqual({ id: 'bg', type: 'background', bgType: 'video' });
    expect(loaded.layers[1]).toEqual({ id: 'img', type: 'image', imageUrl: 'data:image/png;base64,CCCC', extra: { deep: ['keep'] } });
  });

  test('a clean list comes back as the very same objects', () => {
    const list = [t('tpl-1', { layers: [{ id: 'x', type: 'text' }] })];
    const { value, removed } = dropInlineVideos(list);
    expect(removed).toBe(0);
    expect(value).toBe(list);
  });
});

describe('normalizeTemplates', () => {
  test('input that is not a list is refused', () => {
    for (const input of [undefined, null, 'x', 5, { templates: [] }]) expect(normalizeTemplates(input, NOW)).toBeNull();
  });

  test('malformed templates are kept as stored; only a missing id is given', () => {
    const odd = { id: 'tpl-odd', name: 7, layers: 'not a list', custom: { keep: true } };
    const badLayers = t('tpl-bad', { layers: [null, 'junk', { type: 'text' }, { id: 'x', type: 'hologram' }] });
    const out = normalizeTemplates([odd, badLayers], NOW)!;
    expect(out[0]).toBe(odd);
    expect(out[1]).toBe(badLayers);
  });

  test('templates without a usable id get fresh distinct "tpl-" ids; entries that are not objects are left out', () => {
    const input = [t(undefined), 42, null, t(''), t(5), t(`tpl-${NOW}`), ['x']];
    const out = normalizeTemplates(input, NOW)!;
    expect(out.map((x) => x.id)).toEqual([`tpl-${NOW + 1}`, `tpl-${NOW + 2}`, `tpl-${NOW + 3}`, `tpl-${NOW}`]);
    expect(out[0]).toMatchObject({ name: 'n', layers: [] });
  });
});

test('the file text is the whole list under version 1, without indentation, and reads back', () => {
  const text = templatesFileText([DEFAULT_TEMPLATE]);
  expect(text.startsWith('{"version":1,"templates":[{"id":"tpl-dark"')).toBe(true);
  expect(text).not.toContain('\n');
  expect(readStoredTemplates(JSON.parse(text), undefined).templates).toEqual([DEFAULT_TEMPLATE]);
});
