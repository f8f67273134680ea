// The templates slice: the template list and the one being edited. The
// template actions come from the rendering module; they also keep the scenes'
// references to templates current, over whatever scene type the store holds.
import {
  createTemplateActions,
  type TemplateActions,
  type TemplateSceneFields,
  type TemplateStorePatch,
  type TemplateStoreView,
} from './templateActions';
import { DEFAULT_TEMPLATE, type Template } from './templateModel';

export interface TemplateState {
  templates: Template[];
  /** The template open in the editor; null while the editor is closed. */
  editingTemplateId: string | null;
}

export type TemplateSlice = TemplateState & TemplateActions;

export const createTemplateSlice = <P extends TemplateSceneFields>(
  set: (patch: TemplateStorePatch<P>) => void,
  get: () => TemplateStoreView<P>,
): TemplateSlice => ({
  templates: [DEFAULT_TEMPLATE],
  editingTemplateId: null,

  ...createTemplateActions(set, get),
});
