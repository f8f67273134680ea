import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { ShapeLayerView } from './LayerView';
import { TemplateCanvas, useFitting, type Fitting, type FitTiming } from './TemplateCanvas';
import type { Template, TemplateLayer } from './templateModel';

afterEach(cleanup);

const shape = (extra: Partial<TemplateLayer>): TemplateLayer => ({ id: 's', name: 's', type: 'shape', visible: true, ...extra });

describe('ShapeLayerView', () => {
  test('a line with a gradient fill is a filled bar', () => {
    const { container } = render(<ShapeLayerView layer={shape({ shapeKind: 'line', fill: 'linear-gradient(90deg, red, blue)', strokeWidth: 2 })} rF={0.5} />);
    const bar = container.firstElementChild as HTMLElement;
    expect(bar.dataset.shape).toBe('line');
    expect(bar.style.background).toContain('linear-gradient');
    expect(bar.style.border).toBe('1px solid rgb(0, 0, 0)');
  });

  test('a triangle with a gradient fill is clipped, without stroke', () => {
    const { container } = render(<ShapeLayerView layer={shape({ shapeKind: 'triangle', fill: 'linear-gradient(red, blue)', strokeWidth: 8 })} />);
    const el = container.firstElementChild as HTMLElement;
    expect(el.tagName).toBe('DIV');
    expect(el.style.clipPath).toBe('polygon(50% 3%, 97% 97%, 3% 97%)');
    expect(el.style.border).toBe('');
  });

  test('a plain triangle is a stretched polygon stroked at a quarter of the width', () => {
    const { container } = render(<ShapeLayerView layer={shape({ shapeKind: 'triangle', fill: '#ff0', strokeWidth: 8, strokeColor: 'red', opacity: 50 })} />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 100 100');
    expect(svg.getAttribute('preserveAspectRatio')).toBe('none');
    expect(svg.style.opacity).toBe('0.5');
    const polygon = svg.querySelector('polygon')!;
    expect([polygon.getAttribute('points'), polygon.getAttribute('fill'), polygon.getAttribute('stroke'), polygon.getAttribute('stroke-width'), polygon.getAttribute('stroke-linejoin')]).toEqual(['50,3 97,97 3,97', '#ff0', 'red', '2', 'round']);
  });

  test('a circle without stroke has no border; defaults are a white fill at full opacity', () => {
    const el = render(<ShapeLayerView layer={shape({})} />).container.firstElementChild as HTMLElement;
    expect([el.dataset.shape, el.style.borderRadius, el.style.border, el.style.background, el.style.opacity]).toEqual(['circle', '50%', '', 'rgb(255, 255, 255)', '1']);
  });
});

describe('text layers on the canvas', () => {
  const template = (layer: Partial<TemplateLayer>): Template => ({
    id: 't',
    name: 't',
    layers: [{ id: 'x', name: 'x', type: 'text', visible: true, staticText: 'سطر', fontSize: 60, ...layer }],
  });
  const textStyle = (container: HTMLElement) => (container.querySelector('[data-layer-text]') as HTMLElement).style;

  test('drawing styles: right to left, pre-line, 1.55, defaults, outline and shadow scaled by s', () => {
    const { container } = render(
      <TemplateCanvas
        template={template({ textOutlineWidth: 2, textShadowColor: 'blue', fontFamily: 'Amiri' })}
        width={960}
        height={540}
        texts={{ current: '' }}
        autoFit={false}
      />,
    );
    const st = textStyle(container);
    expect([st.direction, st.whiteSpace, st.lineHeight, st.fontSize, st.fontWeight, st.fontStyle, st.color, st.textAlign]).toEqual([
      'rtl',
      'pre-line',
      '1.55',
      '30px',
      'bold',
      'normal',
      'rgb(255, 255, 255)',
      'center',
    ]);
    expect(st.fontFamily).toBe('"Amiri", Tajawal, sans-serif');
    expect(st.textShadow).toBe('0px 1px 2px blue');
    expect(st.getPropertyValue('-webkit-text-stroke')).toBe('2px #000000');
  });

  test('a scene override hides a layer that is visible, and shows one that is not', () => {
    const shown = render(<TemplateCanvas template={template({ visible: false })} texts={{ current: '' }} layerVisibility={{ x: true }} />);
    expect(shown.container.querySelector('[data-layer-id="x"]')).not.toBeNull();
    cleanup();
    const hidden = render(<TemplateCanvas template={template({})} texts={{ current: '' }} layerVisibility={{ x: false }} />);
    expect(hidden.container.querySelector('[data-layer-id="x"]')).toBeNull();
  });

  test('a dynamic Arabic and Coptic pair on an Arabic-only slide draws one layer over both boxes', () => {
    const pair: Template = {
      id: 't',
      name: 't',
      layers: [
        { id: 'ar', name: 'ar', type: 'text', visible: true, isDynamic: true, liturgyLanguage: 'arabic', x: 0, y: 0, w: 960, h: 540 },
        { id: 'co', name: 'co', type: 'text', visible: true, isDynamic: true, liturgyLanguage: 'coptic', x: 960, y: 540, w: 960, h: 540 },
      ],
    };
    const liturgy = { arabic: 'قدوس', coptic: '', copticArabic: '', english: '' };
    const merged = render(<TemplateCanvas template={pair} texts={{ current: '' }} liturgy={liturgy} />);
    const frames = merged.container.querySelectorAll('[data-layer-id]');
    expect([...frames].map((f) => f.getAttribute('data-layer-id'))).toEqual(['ar']);
    expect((frames[0] as HTMLElement).style.width).toBe('1920px');
    cleanup();
    const kept = render(<TemplateCanvas template={{ ...pair, mergeMissingLanguage: false }} texts={{ current: '' }} liturgy={liturgy} />);
    const texts = [...kept.container.querySelectorAll('[data-layer-text]')].map((el) => el.textContent);
    expect(texts).toEqual(['', 'قدوس']);
  });
});

describe('useFitting timing', () => {
  const layer: TemplateLayer = { id: 'main', name: 'm', type: 'text', visible: true, isDynamic: true, dynamicSource: 'current', w: 800, h: 400 };
  const template: Template = { id: 't', name: 't', layers: [layer] };
  let seen: Fitting[] = [];
  function Probe({ text, timing }: { text: string; timing: FitTiming }) {
    seen.push(useFitting(template, { current: text }, null, true, undefined, timing));
    return null;
  }
  afterEach(() => {
    seen = [];
    vi.useRealTimers();
  });

  test('before paint: settled in the same commit as the new text', () => {
    const { rerender } = render(<Probe text="one" timing="before-paint" />);
    expect(seen.at(-1)!.settled).toBe(true);
    rerender(<Probe text="two" timing="before-paint" />);
    expect(seen.at(-1)).toMatchObject({ settled: true });
    expect(seen.at(-1)!.sizes.main).toBeGreaterThan(0);
  });

  test('after the next frame: unsettled, the old sizes kept, until a frame and a turn have passed', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const { rerender } = render(<Probe text="one" timing="before-paint" />);
    const first = seen.at(-1)!.sizes;
    rerender(<Probe text="two" timing="after-next-frame" />);
    expect(seen.at(-1)).toEqual({ sizes: first, settled: false });
    act(() => vi.advanceTimersToNextFrame());
    expect(seen.at(-1)!.settled).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(seen.at(-1)!.settled).toBe(true);
  });

  test('after the next frame: one fitted layer per frame, settled once the last is measured', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    const two: Template = { id: 't2', name: 't2', layers: [layer, { ...layer, id: 'second' }, { id: 'still', name: 's', type: 'text', visible: true, staticText: 'x' }] };
    function Pair({ text }: { text: string }) {
      seen.push(useFitting(two, { current: text }, null, true, undefined, 'after-next-frame'));
      return null;
    }
    render(<Pair text="one" />);
    act(() => vi.advanceTimersToNextFrame());
    act(() => vi.advanceTimersByTime(1));
    expect(seen.at(-1)!.settled).toBe(false);
    act(() => vi.advanceTimersToNextFrame());
    act(() => vi.advanceTimersByTime(1));
    expect(seen.at(-1)!.settled).toBe(true);
    expect(Object.keys(seen.at(-1)!.sizes).sort()).toEqual(['main', 'second']);
  });

  test('a window that draws no frames measures after 100 ms, once; a newer text cancels the older wait', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('requestAnimationFrame', () => 1);
    vi.stubGlobal('cancelAnimationFrame', () => undefined);
    try {
      const { rerender } = render(<Probe text="one" timing="after-next-frame" />);
      act(() => vi.advanceTimersByTime(60));
      rerender(<Probe text="two" timing="after-next-frame" />);
      const renders = seen.length;
      act(() => vi.advanceTimersByTime(99));
      expect(seen.length).toBe(renders);
      expect(seen.at(-1)!.settled).toBe(false);
      act(() => vi.advanceTimersByTime(1));
      expect(seen.length).toBe(renders + 1);
      expect(seen.at(-1)!.settled).toBe(true);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
