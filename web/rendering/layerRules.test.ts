import { describe, expect, test } from 'vitest';

import {
  activeBackground,
  backgroundFill,
  canvasScale,
  dynamicLayerText,
  fontStackFor,
  isAutoScaleText,
  layerBox,
  layerFontSize,
  layerFontStack,
  layerLanguageText,
  mergeLanguageLayers,
  paintOrder,
  sceneVisibility,
  scaledBox,
  textLayerBox,
  textOutlineStyle,
  textShadowStyle,
  verticalAlignToFlex,
  type LiturgyTexts,
} from './layerRules';
import { DEFAULT_TEMPLATE, type Template, type TemplateLayer } from './templateModel';

const text = (id: string, extra: Partial<TemplateLayer> = {}): TemplateLayer => ({
  id,
  name: id,
  type: 'text',
  visible: true,
  ...extra,
});

const record = (extra: Partial<LiturgyTexts> = {}): LiturgyTexts => ({
  arabic: '',
  coptic: '',
  copticArabic: '',
  english: '',
  ...extra,
});

const tpl = (layers: unknown[], extra: Partial<Template> = {}): Template =>
  ({ id: 't', name: 't', layers, ...extra }) as Template;

describe('layer text', () => {
  const texts = { current: 'الآن', next: 'التالي', previous: 'السابق', reference: 'متى 11:1' };
  const full = record({ arabic: 'ع', coptic: 'ⲁ', copticArabic: 'قع', english: 'e' });
  const cases = [
    { name: 'static layer shows its text', layer: text('a', { staticText: 'ثابت' }), rec: null, expected: 'ثابت' },
    { name: 'static layer without text is empty', layer: text('a'), rec: null, expected: '' },
    { name: 'reference source', layer: text('a', { isDynamic: true, dynamicSource: 'reference' }), rec: full, expected: 'متى 11:1' },
    { name: 'current by default', layer: text('a', { isDynamic: true }), rec: null, expected: 'الآن' },
    { name: 'next source', layer: text('a', { isDynamic: true, dynamicSource: 'next' }), rec: null, expected: 'التالي' },
    { name: 'previous source', layer: text('a', { isDynamic: true, dynamicSource: 'previous' }), rec: null, expected: 'السابق' },
    { name: 'coptic layer takes the record', layer: text('a', { isDynamic: true, liturgyLanguage: 'coptic' }), rec: full, expected: 'ⲁ' },
    { name: 'copticArabic layer takes the record', layer: text('a', { isDynamic: true, liturgyLanguage: 'copticArabic' }), rec: full, expected: 'قع' },
    { name: 'english layer on a plain slide is empty', layer: text('a', { isDynamic: true, liturgyLanguage: 'english' }), rec: null, expected: '' },
    { name: 'arabic layer on a plain slide shows the slide', layer: text('a', { isDynamic: true, liturgyLanguage: 'arabic' }), rec: null, expected: 'الآن' },
    { name: 'an empty record counts as none', layer: text('a', { isDynamic: true, liturgyLanguage: 'english' }), rec: record(), expected: '' },
  ];
  test.each(cases)('$name', ({ layer, rec, expected }) => {
    expect(dynamicLayerText(layer, texts, rec)).toBe(expected);
  });

  test('layerLanguageText: unknown language reads the Arabic text of a record', () => {
    const odd = text('a', { liturgyLanguage: 'latin' as never });
    expect(layerLanguageText(odd, record({ arabic: 'ع' }), 'f')).toBe('ع');
    expect(layerLanguageText(text('a'), record({ arabic: 'ع' }), 'f')).toBe('f');
  });
});

describe('mergeLanguageLayers', () => {
  const arabic = text('ar', { isDynamic: true, liturgyLanguage: 'arabic', x: 100, y: 100, w: 800, h: 300 });
  const coptic = text('co', { isDynamic: true, liturgyLanguage: 'coptic', x: 1000, y: 500, w: 800, h: 300 });
  const ref = text('ref', { isDynamic: true, dynamicSource: 'reference' });
  const base = tpl([ref, arabic, coptic]);

  test('the layer with text takes both boxes and keeps its place; the other goes', () => {
    const merged = mergeLanguageLayers(base, record({ arabic: 'نص' }));
    expect(merged).not.toBe(base);
    expect(merged.layers.map((l) => l.id)).toEqual(['ref', 'ar']);
    expect(merged.layers[1]).toMatchObject({ x: 100, y: 100, w: 1700, h: 700 });
    expect(base.layers).toHaveLength(3);
  });

  test('plain slide text counts as Arabic; missing geometry takes the text defaults', () => {
    const t = tpl([text('ar', { isDynamic: true }), text('co', { isDynamic: true, liturgyLanguage: 'coptic', x: 0, y: 0, w: 10, h: 10 })]);
    const merged = mergeLanguageLayers(t, null, undefined, 'سطر');
    expect(merged.layers.map((l) => l.id)).toEqual(['ar']);
    expect(merged.layers[0]).toMatchObject({ x: 0, y: 0, w: 1824, h: 860 });
  });

  const unchanged = [
    { name: 'merging switched off', t: tpl([arabic, coptic], { mergeMissingLanguage: false }), rec: record({ arabic: 'نص' }), plain: '' },
    { name: 'both languages have text', t: base, rec: record({ arabic: 'نص', coptic: 'ⲁ' }), plain: '' },
    { name: 'neither has text', t: base, rec: record({ english: 'e' }), plain: '' },
    { name: 'nothing to show', t: base, rec: null, plain: '   ' },
    { name: 'three language layers', t: tpl([arabic, coptic, text('en', { isDynamic: true, liturgyLanguage: 'english' })]), rec: record({ arabic: 'نص' }), plain: '' },
    { name: 'two of the same language', t: tpl([arabic, text('ar2', { isDynamic: true })]), rec: record({ arabic: 'نص' }), plain: '' },
    { name: 'a hidden layer is not a language layer', t: tpl([arabic, { ...coptic, visible: false }]), rec: record({ arabic: 'نص' }), plain: '' },
    { name: 'static layers are not language layers', t: tpl([arabic, { ...coptic, isDynamic: false }]), rec: record({ arabic: 'نص' }), plain: '' },
  ];
  test.each(unchanged)('no merge: $name', ({ t, rec, plain }) => {
    expect(mergeLanguageLayers(t, rec, undefined, plain)).toBe(t);
  });

  test('a scene override decides which layers count', () => {
    const t = tpl([arabic, { ...coptic, visible: false }]);
    const merged = mergeLanguageLayers(t, record({ arabic: 'نص' }), sceneVisibility({ co: true }));
    expect(merged.layers.map((l) => l.id)).toEqual(['ar']);
  });
});

describe('fonts', () => {
  const stacks = [
    { name: 'absent', family: undefined, expected: 'Tajawal, sans-serif' },
    { name: 'empty', family: '', expected: 'Tajawal, sans-serif' },
    { name: 'one family is quoted', family: 'Times New Roman', expected: '"Times New Roman", Tajawal, sans-serif' },
    { name: 'quotes and backslashes are removed', family: 'Evil"\\Font', expected: '"EvilFont", Tajawal, sans-serif' },
    { name: 'a stack is used as it stands', family: "'Amiri', serif", expected: "'Amiri', serif" },
  ];
  test.each(stacks)('fontStackFor: $name', ({ family, expected }) => {
    expect(fontStackFor(family)).toBe(expected);
  });

  test('a Coptic layer always uses the Coptic stack', () => {
    expect(layerFontStack(text('a', { liturgyLanguage: 'coptic', fontFamily: 'Arial' }))).toBe("'Coptic', 'Tajawal', sans-serif");
    expect(layerFontStack(text('a', { liturgyLanguage: 'english', fontFamily: 'Arial' }))).toBe('"Arial", Tajawal, sans-serif');
  });

  const autoScale = [
    { name: 'dynamic without a flag', layer: text('a', { isDynamic: true }), expected: true },
    { name: 'static without a flag', layer: text('a'), expected: false },
    { name: 'static switched on', layer: text('a', { fontAutoScale: true }), expected: true },
    { name: 'dynamic switched off', layer: text('a', { isDynamic: true, fontAutoScale: false }), expected: false },
    { name: 'not a text layer', layer: { ...text('a', { fontAutoScale: true }), type: 'shape' as const }, expected: false },
  ];
  test.each(autoScale)('isAutoScaleText: $name', ({ layer, expected }) => {
    expect(isAutoScaleText(layer)).toBe(expected);
  });

  const sizes: { name: string; layer: TemplateLayer; fitted: Record<string, number>; autoFit: boolean; delta: number; expected: number }[] = [
    { name: 'fitted size when fitting is on', layer: text('a', { isDynamic: true, fontSize: 72 }), fitted: { a: 120 }, autoFit: true, delta: 0, expected: 120 },
    { name: 'own size when fitting is off', layer: text('a', { isDynamic: true, fontSize: 72 }), fitted: { a: 120 }, autoFit: false, delta: 0, expected: 72 },
    { name: 'delta −80 stops at 8', layer: text('a', { isDynamic: true, fontSize: 72 }), fitted: {}, autoFit: false, delta: -80, expected: 8 },
    { name: 'delta only for dynamic layers', layer: text('a', { fontSize: 50 }), fitted: {}, autoFit: false, delta: 10, expected: 50 },
    { name: 'no fitted size yet: own size', layer: text('a', { isDynamic: true }), fitted: {}, autoFit: true, delta: 0, expected: 72 },
    { name: 'a fitted size of a layer not fitted is ignored', layer: text('a', { fontSize: 30 }), fitted: { a: 99 }, autoFit: true, delta: 0, expected: 30 },
  ];
  test.each(sizes)('layerFontSize: $name', ({ layer, fitted, autoFit, delta, expected }) => {
    expect(layerFontSize(layer, fitted, autoFit, delta)).toBe(expected);
  });
});

describe('styles', () => {
  test.each([
    { align: 'top', expected: 'flex-start' },
    { align: 'bottom', expected: 'flex-end' },
    { align: 'middle', expected: 'center' },
    { align: undefined, expected: 'center' },
  ])('verticalAlignToFlex($align)', ({ align, expected }) => {
    expect(verticalAlignToFlex(align)).toBe(expected);
  });

  type OutlineArgs = Parameters<typeof textOutlineStyle>;
  const outlines: { name: string; args: OutlineArgs; expected: object }[] = [
    { name: 'no width', args: [undefined, 'red', 'outside', 1], expected: {} },
    { name: 'zero width', args: [0, 'red', 'outside', 1], expected: {} },
    { name: 'outside is doubled and under the fill', args: [3, undefined, undefined, 0.5], expected: { WebkitTextStroke: '3px #000000', paintOrder: 'stroke fill' } },
    { name: 'inside is doubled over the fill', args: [3, 'red', 'inside', 1], expected: { WebkitTextStroke: '6px red', paintOrder: 'fill stroke' } },
    { name: 'center is the width over the fill', args: [3, 'red', 'center', 2], expected: { WebkitTextStroke: '6px red', paintOrder: 'fill stroke' } },
  ];
  test.each(outlines)('textOutlineStyle: $name', ({ args, expected }) => {
    expect(textOutlineStyle(...args)).toEqual(expected);
  });

  const shadows = [
    { name: 'no shadow fields', extra: {}, expected: undefined },
    { name: 'zeros only', extra: { textShadowOffsetX: 0, textShadowBlur: 0 }, expected: undefined },
    { name: 'colour alone takes the default offsets', extra: { textShadowColor: 'blue' }, expected: '0px 2px 4px blue' },
    { name: 'offset alone takes the default colour, scaled', extra: { textShadowOffsetX: 5 }, expected: '10px 4px 8px rgba(0,0,0,0.8)' },
  ];
  test.each(shadows)('textShadowStyle: $name', ({ extra, expected }) => {
    const scale = 'textShadowOffsetX' in extra && extra.textShadowOffsetX ? 2 : 1;
    expect(textShadowStyle(text('a', extra), scale)).toBe(expected);
  });

  const fills = [
    { name: 'colour', layer: { bgType: 'color', bgColor: '#123' }, expected: '#123' },
    { name: 'colour default', layer: { bgType: 'color' }, expected: '#000' },
    { name: 'gradient text in bgColor is used as it stands', layer: { bgType: 'color', bgColor: 'linear-gradient(90deg, red, blue)' }, expected: 'linear-gradient(90deg, red, blue)' },
    { name: 'gradient defaults', layer: { bgType: 'gradient' }, expected: 'linear-gradient(135deg, #000, #333)' },
    { name: 'gradient', layer: { bgType: 'gradient', bgGradientFrom: 'red', bgGradientTo: 'blue' }, expected: 'linear-gradient(135deg, red, blue)' },
    { name: 'image', layer: { bgType: 'image', bgUrl: '/a/b.jpg' }, expected: 'url("/a/b.jpg") center/cover no-repeat' },
    { name: 'image URL with ) quotes spaces and backslash', layer: { bgType: 'image', bgUrl: 'file:///my pics/a) "b\'\\c.jpg' }, expected: 'url("file:///my pics/a) \\"b\'\\\\c.jpg") center/cover no-repeat' },
    { name: 'image URL with a line break', layer: { bgType: 'image', bgUrl: 'a\nb' }, expected: 'url("a\\a b") center/cover no-repeat' },
    { name: 'image without URL', layer: { bgType: 'image' }, expected: '#111' },
    { name: 'video is black', layer: { bgType: 'video', bgUrl: '/x.mp4' }, expected: '#000' },
    { name: 'absent type is black', layer: {}, expected: '#000' },
  ];
  test.each(fills)('backgroundFill: $name', ({ layer, expected }) => {
    expect(backgroundFill({ id: 'b', name: 'b', type: 'background', visible: true, ...layer } as TemplateLayer)).toBe(expected);
  });
});

describe('geometry and order', () => {
  test('1280 × 1024 scales by sx, sy and the smaller of them', () => {
    const scale = canvasScale(1280, 1024);
    expect(scale.sx).toBeCloseTo(0.6667, 4);
    expect(scale.sy).toBeCloseTo(0.9481, 4);
    expect(scale.s).toBe(scale.sx);
    const box = scaledBox({ x: 96, y: 220, w: 1728, h: 640 }, scale);
    expect(box.x).toBeCloseTo(64, 9);
    expect(box.y).toBeCloseTo((220 * 1024) / 1080, 9);
    expect(box.w).toBeCloseTo(1152, 9);
    expect(box.h).toBeCloseTo((640 * 1024) / 1080, 9);
  });

  const boxes = [
    { name: 'text defaults', layer: { type: 'text' }, expected: { x: 96, y: 220, w: 1728, h: 640 } },
    { name: 'image defaults', layer: { type: 'image', x: 5 }, expected: { x: 5, y: 0, w: 200, h: 200 } },
    { name: 'shape defaults', layer: { type: 'shape' }, expected: { x: 0, y: 0, w: 400, h: 400 } },
    { name: 'video defaults', layer: { type: 'video' }, expected: { x: 0, y: 0, w: 1920, h: 1080 } },
    { name: 'non-numbers take defaults', layer: { type: 'shape', x: '12', y: null, w: NaN, h: Infinity }, expected: { x: 0, y: 0, w: 400, h: 400 } },
  ];
  test.each(boxes)('layerBox: $name', ({ layer, expected }) => {
    expect(layerBox({ id: 'l', name: 'l', visible: true, ...layer } as unknown as TemplateLayer)).toEqual(expected);
  });

  test('the editor and the fitting use the text defaults for every kind', () => {
    expect(textLayerBox({ id: 'l', name: 'l', visible: true, type: 'image' })).toEqual({ x: 96, y: 220, w: 1728, h: 640 });
  });

  test('paint order runs from the last entry to the first, skipping hidden, malformed and background layers', () => {
    const layers = [
      text('front'),
      null,
      { id: 'bg1', type: 'background', visible: false },
      text('hidden', { visible: false }),
      { id: 'x', type: 'sticker', visible: true },
      'junk',
      { id: 'bg2', type: 'background', visible: true, bgType: 'color', bgColor: 'red' },
      { id: 'bg3', type: 'background', visible: true, bgType: 'color', bgColor: 'blue' },
      text('back'),
    ];
    const t = tpl(layers);
    expect(paintOrder(t).map((l) => l.id)).toEqual(['back', 'front']);
    expect(activeBackground(t)?.id).toBe('bg2');
    expect(activeBackground(t, sceneVisibility({ bg1: true }))?.id).toBe('bg1');
    expect(paintOrder(t, sceneVisibility({ hidden: true, front: false })).map((l) => l.id)).toEqual(['back', 'hidden']);
  });

  test.each([
    { name: 'layers not a list', t: { id: 't', name: 't', layers: { a: 1 } } },
    { name: 'no layers', t: { id: 't', name: 't' } },
    { name: 'not an object', t: 'template' },
    { name: 'none', t: null },
  ])('a template with $name draws nothing and does not throw', ({ t }) => {
    expect(paintOrder(t as unknown as Template)).toEqual([]);
    expect(activeBackground(t as unknown as Template)).toBeNull();
  });

  test('the built-in template draws its reference line in front of the main text', () => {
    expect(paintOrder(DEFAULT_TEMPLATE).map((l) => l.id)).toEqual(['txt-ref', 'txt-main']);
  });
});
