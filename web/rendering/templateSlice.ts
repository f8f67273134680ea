// The templates slice: the template list and the one being edited. The
// template actions come from the rendering module.
import type { SliceCreator } from '../app/storeTypes';
import { createTemplateActions, type TemplateActions } from './templateActions';
import { DEFAULT_TEMPLATE, type Template } from './templateModel';

export interface TemplateState {
  templates: Template[];
  /** The template open in the editor; null while the editor is closed. */
  editingTemplateId: string | null;
}

export type TemplateSlice = TemplateState & TemplateActions;

export const createTemplateSlice: SliceCreator<TemplateSlice> = (set, get) => ({
  templates: [DEFAULT_TEMPLATE],
  editingTemplateId: null,

  ...createTemplateActions(set, get),
});
