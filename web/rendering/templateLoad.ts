// Reading the template list from "templates.json" (or the settings document
// of the older layout), and the document written back.
//
// Templates a user made must never be lost: autosave and account sync would
// write a shortened list back over the only copy. So loading keeps every
// template object exactly as stored, malformed layers included (the views skip
// what they cannot draw), and only repairs what would break the list itself: a
// template without a usable id gets a fresh "tpl-" id. Input that is not a list
// is refused as a whole.
import type { Template } from './templateModel';

export const TEMPLATES_FILE_VERSION = 1;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Removes every text value, at any depth, that begins "data:video/". Inline
 * videos make the file huge and slow every save; the field then reads as
 * absent. Returns the cleaned value and how many were removed.
 */
export function dropInlineVideos<T>(value: T): { value: T; removed: number } {
  let removed = 0;
  const isInline = (v: unknown) => typeof v === 'string' && v.startsWith('data:video/');
  const clean = (v: unknown): unknown => {
    if (Array.isArray(v)) {
      const out: unknown[] = [];
      for (const item of v) {
        if (isInline(item)) removed += 1;
        else out.push(clean(item));
      }
      return out;
    }
    if (isObject(v)) {
      const out: Record<string, unknown> = {};
      for (const [key, item] of Object.entries(v)) {
        if (isInline(item)) removed += 1;
        else out[key] = clean(item);
      }
      return out;
    }
    return v;
  };
  const cleaned = clean(value) as T;
  return { value: removed ? cleaned : value, removed };
}

/**
 * A templates list as it enters the program (file, scene setup, account):
 * null when the input is not a list; otherwise every template object kept as
 * it is, entries that are not objects left out (nothing can show or edit
 * them), and templates without a non-empty text id given a new unique "tpl-" id.
 */
export function normalizeTemplates(input: unknown, now: number = Date.now()): Template[] | null {
  if (!Array.isArray(input)) return null;
  const objects = input.filter(isObject);
  const taken = new Set(objects.map((t) => t.id).filter((id): id is string => typeof id === 'string' && id !== ''));
  let stamp = now;
  return objects.map((t) => {
    if (typeof t.id === 'string' && t.id !== '') return t as unknown as Template;
    while (taken.has(`tpl-${stamp}`)) stamp += 1;
    const id = `tpl-${stamp}`;
    taken.add(id);
    return { ...t, id } as unknown as Template;
  });
}

export interface StoredTemplates {
  /** The list to put in the store, or null to keep the built-in template. */
  templates: Template[] | null;
  /** How many inline videos were removed; the caller shows its notice 3 s later when above 0. */
  droppedInlineVideos: number;
}

/**
 * The template part of the start-up load. `fileDocument` is the parsed
 * "templates.json" (absent or unreadable: undefined); `settingsTemplates` the
 * settings document's `templates` value.
 */
export function readStoredTemplates(fileDocument: unknown, settingsTemplates: unknown, now: number = Date.now()): StoredTemplates {
  const fromFile = isObject(fileDocument) && Array.isArray(fileDocument.templates) ? fileDocument.templates : null;
  const raw = fromFile ?? (Array.isArray(settingsTemplates) ? settingsTemplates : null);
  if (!raw) return { templates: null, droppedInlineVideos: 0 };
  const { value, removed } = dropInlineVideos(raw);
  const templates = normalizeTemplates(value, now);
  return { templates: templates && templates.length > 0 ? templates : null, droppedInlineVideos: removed };
}

/** The content of "templates.json": the whole list, without indentation. */
export function templatesFileText(templates: Template[]): string {
  return JSON.stringify({ version: TEMPLATES_FILE_VERSION, templates });
}
