// The template actions inside the program's one store, beside the scenes.
import { afterEach, expect, test } from 'vitest';

import { useAppStore } from '../app/store';

const initial = useAppStore.getState();
afterEach(() => useAppStore.setState(initial, true));

test('a new template becomes the active scene\'s, and deleting it leaves that scene without one', () => {
  const store = useAppStore;
  const scenes = store.getState().outputPresets;
  store.setState({
    outputPresets: [...scenes, { ...scenes[0], id: 'pr-2', name: 'ثاني', layerVisibility: { bg: false } }],
  });
  store.getState().addTemplate();
  const made = store.getState().templates.at(-1)!;
  expect(store.getState().editingTemplateId).toBe(made.id);
  expect(store.getState().outputPresets.map((p) => [p.id, p.templateId])).toEqual([
    ['pr-main', made.id],
    ['pr-2', 'tpl-dark'],
  ]);
  store.getState().deleteTemplate(made.id);
  expect(store.getState().outputPresets.map((p) => [p.templateId, p.layerVisibility])).toEqual([
    [null, {}],
    ['tpl-dark', { bg: false }],
  ]);
  expect(store.getState().templates.map((t) => t.id)).toEqual(['tpl-dark']);
});
