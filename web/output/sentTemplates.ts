// Which template object each scene's window was last sent. The feed sends a
// template only when it differs from this; a window that is opened anew,
// resumed or gone is forgotten, so that it gets its template in full again.
import type { Template } from '../rendering/templateModel';

const lastSent = new Map<string, Template | null>();

/** True when exactly this template (the same object) was the last one sent to the scene. */
export function sentTemplateIs(sceneId: string, template: Template | null): boolean {
  return lastSent.has(sceneId) && lastSent.get(sceneId) === template;
}

export function setSentTemplate(sceneId: string, template: Template | null): void {
  lastSent.set(sceneId, template);
}

export function forgetSentTemplate(sceneId: string): void {
  lastSent.delete(sceneId);
}

export function forgetAllSentTemplates(): void {
  lastSent.clear();
}
