// The template actions of the application store. Every action replaces the
// changed template, its layer list and the changed layer with new values, so
// subscribers that compare references see exactly what changed.
//
// Stored templates may be malformed (they come from files, scene setups and the
// account); actions leave anything they do not understand as it is.
import {
  makeLayerId,
  makeTemplateId,
  newLayer,
  newTemplate,
  type NewLayerOptions,
  type Template,
  type TemplateLayer,
} from './templateModel';

export interface TemplateActions {
  /** Opens the editor on a template, or closes it with null. */
  setEditingTemplate(id: string | null): void;
  /** Makes a new template, opens it in the editor and gives it to the active scene. */
  addTemplate(): void;
  updateTemplate(id: string, patch: Partial<Template>): void;
  /** Removes the template; scenes that named it are left without one. */
  deleteTemplate(id: string): void;
  /** Inserts a new layer in front of all others and returns its id (even for an unknown template). */
  addTemplateLayer(templateId: string, kind: string, options?: NewLayerOptions): string;
  updateTemplateLayer(templateId: string, layerId: string, patch: Partial<TemplateLayer>): void;
  deleteTemplateLayer(templateId: string, layerId: string): void;
  deleteTemplateLayers(templateId: string, layerIds: string[]): void;
  /** Replaces the whole layer list (reordering, undo and redo). */
  reorderTemplateLayers(templateId: string, layers: TemplateLayer[]): void;
  /** Copies each layer in front of its original, moved by the offset; returns the new ids in order. */
  duplicateTemplateLayers(templateId: string, layerIds: string[], offset?: number): string[];
  bringLayerForward(templateId: string, layerId: string): void;
  sendLayerBackward(templateId: string, layerId: string): void;
  /** Changes the size of every dynamic text layer by delta, never below 8. */
  bumpTemplateFontSize(templateId: string, delta: number): void;
}

function isLayerObject(value: unknown): value is TemplateLayer {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function layerId(layer: unknown): unknown {
  return isLayerObject(layer) ? layer.id : undefined;
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** What the actions need of a scene: its id, its template and its layer overrides. */
export interface TemplateSceneFields {
  id: string;
  templateId: string | null;
  layerVisibility: Record<string, boolean>;
}

/** The store members the template actions read. */
export interface TemplateStoreView<P extends TemplateSceneFields> {
  templates: Template[];
  outputPresets: P[];
  activePresetId: string;
}

/** The store members the template actions write. */
export interface TemplateStorePatch<P extends TemplateSceneFields> {
  templates?: Template[];
  editingTemplateId?: string | null;
  outputPresets?: P[];
}

/**
 * The template actions over the application store's set and get. The store
 * operations are typed by the members they touch rather than by the whole
 * store type, because the store's type is built from this function's result;
 * the store's own set and get fit these parameters.
 */
export function createTemplateActions<P extends TemplateSceneFields>(
  set: (patch: TemplateStorePatch<P>) => void,
  get: () => TemplateStoreView<P>,
): TemplateActions {
  /** Applies fn to the layer list of one template; fn returns the same list for "no change". */
  const changeLayers = (templateId: string, fn: (layers: TemplateLayer[]) => TemplateLayer[]) => {
    const { templates } = get();
    const index = templates.findIndex((t) => t.id === templateId);
    if (index < 0) return;
    const template = templates[index];
    if (!Array.isArray(template.layers)) return;
    const layers = fn(template.layers);
    if (layers === template.layers) return;
    const next = templates.slice();
    next[index] = { ...template, layers };
    set({ templates: next });
  };

  const swapWith = (templateId: string, id: string, step: -1 | 1) =>
    changeLayers(templateId, (layers) => {
      const i = layers.findIndex((l) => layerId(l) === id);
      const j = i + step;
      if (i < 0 || j < 0 || j >= layers.length) return layers;
      const next = layers.slice();
      [next[i], next[j]] = [next[j], next[i]];
      return next;
    });

  return {
    setEditingTemplate(id) {
      set({ editingTemplateId: id });
    },

    addTemplate() {
      const template = newTemplate(makeTemplateId());
      const { templates, outputPresets, activePresetId } = get();
      set({
        templates: [...templates, template],
        editingTemplateId: template.id,
        outputPresets: outputPresets.map((p) =>
          p.id === activePresetId ? { ...p, templateId: template.id, layerVisibility: {} } : p,
        ),
      });
    },

    updateTemplate(id, patch) {
      const { templates } = get();
      if (!templates.some((t) => t.id === id)) return;
      set({ templates: templates.map((t) => (t.id === id ? { ...t, ...patch } : t)) });
    },

    deleteTemplate(id) {
      const { templates, outputPresets } = get();
      if (!templates.some((t) => t.id === id)) return;
      set({
        templates: templates.filter((t) => t.id !== id),
        outputPresets: outputPresets.map((p) =>
          p.templateId === id ? { ...p, templateId: null, layerVisibility: {} } : p,
        ),
      });
    },

    addTemplateLayer(templateId, kind, options = {}) {
      const layer = newLayer(makeLayerId(4), kind, options);
      changeLayers(templateId, (layers) => [layer, ...layers]);
      return layer.id;
    },

    updateTemplateLayer(templateId, id, patch) {
      changeLayers(templateId, (layers) => {
        const i = layers.findIndex((l) => layerId(l) === id);
        if (i < 0) return layers;
        const next = layers.slice();
        next[i] = { ...layers[i], ...patch };
        return next;
      });
    },

    deleteTemplateLayer(templateId, id) {
      changeLayers(templateId, (layers) =>
        layers.some((l) => layerId(l) === id) ? layers.filter((l) => layerId(l) !== id) : layers,
      );
    },

    deleteTemplateLayers(templateId, ids) {
      const doomed = new Set<unknown>(ids);
      changeLayers(templateId, (layers) =>
        layers.some((l) => doomed.has(layerId(l))) ? layers.filter((l) => !doomed.has(layerId(l))) : layers,
      );
    },

    reorderTemplateLayers(templateId, layers) {
      changeLayers(templateId, () => layers);
    },

    duplicateTemplateLayers(templateId, ids, offset = 24) {
      const made: string[] = [];
      changeLayers(templateId, (layers) => {
        let next = layers;
        for (const id of ids) {
          const i = next.findIndex((l) => layerId(l) === id);
          if (i < 0) continue;
          const original = next[i];
          const copy: TemplateLayer = {
            ...(structuredClone(original) as TemplateLayer),
            id: makeLayerId(5),
            name: `${original.name ?? ""} نسخة`,
            x: numberOr(original.x, 0) + offset,
            y: numberOr(original.y, 0) + offset,
          };
          // ids made in the same millisecond differ only by the random tail
          while (next.some((l) => layerId(l) === copy.id) || made.includes(copy.id)) copy.id = makeLayerId(5);
          next = [...next.slice(0, i), copy, ...next.slice(i)];
          made.push(copy.id);
        }
        return next;
      });
      return made;
    },

    bringLayerForward(templateId, id) {
      swapWith(templateId, id, -1);
    },

    sendLayerBackward(templateId, id) {
      swapWith(templateId, id, 1);
    },

    bumpTemplateFontSize(templateId, delta) {
      changeLayers(templateId, (layers) =>
        layers.map((l) =>
          isLayerObject(l) && l.type === 'text' && l.isDynamic
            ? { ...l, fontSize: Math.max(8, numberOr(l.fontSize, 72) + delta) }
            : l,
        ),
      );
    },
  };
}
