import { describe, expect, test } from 'vitest';

import { normalizePresetTransition, normalizeTransition, presetTransition, transitionForPresetId } from './transitions';

describe('transitions', () => {
  test.each([
    { name: 'a known name', value: 'wipe', expected: 'wipe' },
    { name: 'an unknown name', value: 'spin', expected: 'rise' },
    { name: 'a missing value', value: undefined, expected: 'rise' },
    { name: 'wrong case', value: 'Fade', expected: 'rise' },
  ])('$name', ({ value, expected }) => {
    expect(normalizeTransition(value)).toBe(expected);
  });

  test('a scene falls back on the global transition; an unknown id on the first scene', () => {
    const presets = [{ id: 'a', transitionType: 'fall' as const }, { id: 'b' }];
    expect(presetTransition(presets[1], 'blur')).toBe('blur');
    expect(transitionForPresetId(presets, 'b', 'zoom')).toBe('zoom');
    expect(transitionForPresetId(presets, 'gone', 'zoom')).toBe('fall');
  });

  test('normalising a scene touches only its transition', () => {
    const plain = { id: 'a', name: 'x' };
    expect(normalizePresetTransition(plain)).toBe(plain);
    expect(normalizePresetTransition({ id: 'b', transitionType: 'bogus' as never })).toEqual({ id: 'b', transitionType: 'rise' });
  });
});
