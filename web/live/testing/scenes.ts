// A test scene: a stopped floating-window scene with no template, changed by `extra`.
import type { OutputPreset } from '../outputPreset';

export const makeScene = (id: string, extra: Partial<OutputPreset> = {}): OutputPreset => ({
  id,
  name: id,
  screenTarget: 'external-window',
  isLive: false,
  templateId: null,
  layerVisibility: {},
  screenMode: 'current',
  ...extra,
});
