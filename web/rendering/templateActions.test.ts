import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';

import { createTemplateActions, type TemplateActions, type TemplateSceneFields } from './templateActions';
import { DEFAULT_TEMPLATE, type Template, type TemplateLayer } from './templateModel';

interface Scene extends TemplateSceneFields {
  name: string;
}

interface TestState extends TemplateActions {
  templates: Template[];
  editingTemplateId: string | null;
  outputPresets: Scene[];
  activePresetId: string;
}

// The template actions over a store holding just the members they touch.
function makeStore(templates: Template[] = [DEFAULT_TEMPLATE], scenes?: Scene[]) {
  return createStore<TestState>()((set, get) => ({
    templates,
    editingTemplateId: null,
    outputPresets: scenes ?? [
      { id: 'pr-main', name: 'المسرح', templateId: 'tpl-dark', layerVisibility: { bg: false } },
      { id: 'pr-2', name: 'ثاني', templateId: 'tpl-dark', layerVisibility: { 'txt-ref': false } },
    ],
    activePresetId: 'pr-main',
    ...createTemplateActions(set, get),
  }));
}

const layer = (id: string, extra: Partial<TemplateLayer> = {}): TemplateLayer => ({
  id,
  name: id,
  type: 'shape',
  visible: true,
  x: 10,
  y: 20,
  w: 100,
  h: 100,
  ...extra,
});

const makeTemplate = (id: string, layers: TemplateLayer[]): Template => ({ id, name: id, layers });

const ids = (store: ReturnType<typeof makeStore>, templateId = 't') =>
  store.getState().templates.find((t) => t.id === templateId)!.layers.map((l) => l.id);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('templates', () => {
  test('addTemplate appends a new template, opens it and gives it to the active scene only', () => {
    const store = makeStore();
    store.getState().addTemplate();
    const s = store.getState();
    const made = s.templates[1];
    expect(made.id).toBe('tpl-1700000000000');
    expect(made).toMatchObject({ name: 'قالب جديد', defaultImageUrl: '/assets/background-videos/loop1.mp4' });
    expect(made.layers.map((l) => [l.id, l.type, l.name])).toEqual([
      ['bg-tpl-1700000000000', 'background', 'الخلفية'],
      ['txt-tpl-1700000000000', 'text', 'نص الآية'],
    ]);
    expect(made.layers[1]).toMatchObject({ isDynamic: true, dynamicSource: 'current', fontSize: 72, x: 96, y: 220, w: 1728, h: 640 });
    expect(s.editingTemplateId).toBe(made.id);
    expect(s.outputPresets[0]).toMatchObject({ templateId: made.id, layerVisibility: {} });
    expect(s.outputPresets[1]).toMatchObject({ templateId: 'tpl-dark', layerVisibility: { 'txt-ref': false } });
  });

  test('deleteTemplate leaves every scene that showed it without a template', () => {
    const store = makeStore();
    store.getState().deleteTemplate('tpl-dark');
    const s = store.getState();
    expect(s.templates).toEqual([]);
    expect(s.outputPresets.map((p) => [p.templateId, p.layerVisibility])).toEqual([
      [null, {}],
      [null, {}],
    ]);
  });

  test('updateTemplate merges the given fields and keeps the rest', () => {
    const store = makeStore();
    store.getState().updateTemplate('tpl-dark', { name: 'ليلي', mergeMissingLanguage: false });
    expect(store.getState().templates[0]).toMatchObject({ name: 'ليلي', mergeMissingLanguage: false, id: 'tpl-dark' });
    expect(store.getState().templates[0].layers).toBe(DEFAULT_TEMPLATE.layers);
  });

  test('setEditingTemplate opens and closes the editor', () => {
    const store = makeStore();
    store.getState().setEditingTemplate('tpl-dark');
    expect(store.getState().editingTemplateId).toBe('tpl-dark');
    store.getState().setEditingTemplate(null);
    expect(store.getState().editingTemplateId).toBeNull();
  });
});

describe('new layers', () => {
  const cases = [
    { name: 'text at the given position', kind: 'text', options: { position: { x: 5, y: 6 } }, expected: { type: 'text', name: 'نص', staticText: 'نص جديد', isDynamic: false, fontWeight: 'normal', fontSize: 60, x: 5, y: 6, w: 1728, h: 280 } },
    { name: 'text without a position', kind: 'text', options: {}, expected: { x: 96, y: 400 } },
    { name: 'centred circle', kind: 'shape', options: {}, expected: { type: 'shape', shapeKind: 'circle', name: 'دائرة', x: 760, y: 340, w: 400, h: 400, strokeWidth: 0, opacity: 100, rotation: 0 } },
    { name: 'line is a 600 × 12 bar', kind: 'shape', options: { shapeKind: 'line' as const }, expected: { name: 'خط', x: 660, y: 534, w: 600, h: 12 } },
    { name: 'triangle keeps a given x and centres y', kind: 'shape', options: { shapeKind: 'triangle' as const, position: { x: 0 } }, expected: { name: 'مثلث', x: 0, y: 340 } },
    { name: 'video', kind: 'video', options: {}, expected: { type: 'video', name: 'فيديو', videoUrl: '', videoFit: 'cover', videoLoop: true, videoMuted: true, x: 640, y: 360, w: 640, h: 360 } },
    { name: 'background', kind: 'background', options: {}, expected: { type: 'background', name: 'خلفية جديدة', bgType: 'color', bgColor: '#000000' } },
    { name: 'unknown kind makes an image', kind: 'sticker', options: {}, expected: { type: 'image', name: 'صورة', imageFit: 'contain', imageOpacity: 100, x: 760, y: 340 } },
  ];
  test.each(cases)('$name', ({ kind, options, expected }) => {
    const store = makeStore([makeTemplate('t', [layer('a')])]);
    const id = store.getState().addTemplateLayer('t', kind, options);
    expect(id).toMatch(/^lyr-1700000000000-[0-9a-z]{4}$/);
    const layers = store.getState().templates[0].layers;
    expect(layers[0]).toMatchObject({ id, visible: true, ...expected });
    expect(layers.slice(1).map((l) => l.id)).toEqual(['a']);
  });

  test('an unknown template changes nothing but still gets an id back', () => {
    const store = makeStore();
    const before = store.getState().templates;
    expect(store.getState().addTemplateLayer('nope', 'text')).toMatch(/^lyr-/);
    expect(store.getState().templates).toBe(before);
  });
});

describe('layer order and edits', () => {
  const three = () => makeStore([makeTemplate('t', [layer('a'), layer('b'), layer('c')])]);
  const cases: { name: string; act: (s: TestState) => void; expected: string[] }[] = [
    { name: 'forward swaps with the entry before', act: (s) => s.bringLayerForward('t', 'b'), expected: ['b', 'a', 'c'] },
    { name: 'forward on the first layer does nothing', act: (s) => s.bringLayerForward('t', 'a'), expected: ['a', 'b', 'c'] },
    { name: 'backward swaps with the entry after', act: (s) => s.sendLayerBackward('t', 'b'), expected: ['a', 'c', 'b'] },
    { name: 'backward on the last layer does nothing', act: (s) => s.sendLayerBackward('t', 'c'), expected: ['a', 'b', 'c'] },
    { name: 'unknown layer does nothing', act: (s) => s.bringLayerForward('t', 'zz'), expected: ['a', 'b', 'c'] },
    { name: 'delete one', act: (s) => s.deleteTemplateLayer('t', 'b'), expected: ['a', 'c'] },
    { name: 'delete several', act: (s) => s.deleteTemplateLayers('t', ['a', 'c', 'zz']), expected: ['b'] },
    { name: 'reorder replaces the list', act: (s) => s.reorderTemplateLayers('t', [layer('c'), layer('a')]), expected: ['c', 'a'] },
  ];
  test.each(cases)('$name', ({ act, expected }) => {
    const store = three();
    act(store.getState());
    expect(ids(store)).toEqual(expected);
  });

  test('a no-op keeps the very same template list', () => {
    const store = three();
    const before = store.getState().templates;
    store.getState().bringLayerForward('t', 'a');
    store.getState().deleteTemplateLayer('t', 'zz');
    store.getState().updateTemplateLayer('t', 'zz', { x: 1 });
    expect(store.getState().templates).toBe(before);
  });

  test('updateTemplateLayer merges into that layer only', () => {
    const store = three();
    const before = store.getState().templates[0].layers;
    store.getState().updateTemplateLayer('t', 'b', { x: 99, fill: 'red' });
    const after = store.getState().templates[0].layers;
    expect(after[1]).toMatchObject({ id: 'b', x: 99, y: 20, fill: 'red' });
    expect(after[0]).toBe(before[0]);
    expect(after[2]).toBe(before[2]);
  });

  test('actions step over malformed entries without touching them', () => {
    const odd = [null, 'junk', layer('a'), { type: 'hologram', id: 'h' }] as unknown as TemplateLayer[];
    const store = makeStore([makeTemplate('t', odd)]);
    store.getState().bringLayerForward('t', 'a');
    store.getState().bumpTemplateFontSize('t', 4);
    expect(store.getState().templates[0].layers).toEqual([null, layer('a'), 'junk', { type: 'hologram', id: 'h' }]);
  });
});

describe('duplicateTemplateLayers', () => {
  test('copies go directly in front of their originals, moved by the offset, ids in order', () => {
    const store = makeStore([makeTemplate('t', [layer('a'), layer('b', { x: undefined }), layer('c')])]);
    const made = store.getState().duplicateTemplateLayers('t', ['c', 'zz', 'b']);
    expect(made).toHaveLength(2);
    for (const id of made) expect(id).toMatch(/^lyr-1700000000000-[0-9a-z]{5}$/);
    expect(new Set(made).size).toBe(2);
    const layers = store.getState().templates[0].layers;
    expect(layers.map((l) => l.id)).toEqual(['a', made[1], 'b', made[0], 'c']);
    expect(layers[3]).toMatchObject({ name: 'c نسخة', x: 34, y: 44, w: 100 });
    expect(layers[1]).toMatchObject({ name: 'b نسخة', x: 24, y: 44 });
  });

  test('offset 0 puts the copy exactly over its original, and the copy is deep', () => {
    const original = layer('a', { type: 'text', staticText: 'x' });
    const store = makeStore([makeTemplate('t', [original])]);
    const [copyId] = store.getState().duplicateTemplateLayers('t', ['a'], 0);
    const [copy, kept] = store.getState().templates[0].layers;
    expect(copy.id).toBe(copyId);
    expect({ ...copy, id: 'a', name: 'a' }).toEqual(kept);
    store.getState().updateTemplateLayer('t', copyId, { staticText: 'y' });
    expect(store.getState().templates[0].layers[1].staticText).toBe('x');
  });
});

describe('bumpTemplateFontSize', () => {
  const cases = [
    { name: 'adds to a dynamic layer', start: { isDynamic: true, fontSize: 60 }, delta: 4, size: 64 },
    { name: 'absent size counts as 72', start: { isDynamic: true }, delta: -4, size: 68 },
    { name: 'never below 8', start: { isDynamic: true, fontSize: 60 }, delta: -100, size: 8 },
    { name: 'static layers untouched', start: { isDynamic: false, fontSize: 60 }, delta: 4, size: 60 },
  ];
  test.each(cases)('$name', ({ start, delta, size }) => {
    const store = makeStore([makeTemplate('t', [layer('a', { type: 'text', ...start })])]);
    store.getState().bumpTemplateFontSize('t', delta);
    expect(store.getState().templates[0].layers[0].fontSize).toBe(size);
  });
});
