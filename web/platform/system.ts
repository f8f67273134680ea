// Dialogs, opening addresses with the system, restart and application facts.
import { invoke } from './bridge';

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

/** A chosen path, a list of paths with `multiple`, or null when cancelled. */
export const openDialog = (options: OpenDialogOptions = {}) => invoke<string | string[] | null>('plugin:dialog|open', { options });
export const saveDialog = (options: Omit<OpenDialogOptions, 'multiple' | 'directory'> = {}) =>
  invoke<string | null>('plugin:dialog|save', { options });
export const messageDialog = (message: string, options: { title?: string; kind?: 'info' | 'warning' | 'error' } = {}) =>
  invoke<null>('plugin:dialog|message', { message, options });

/** Opens an http, https, mailto or tel address with the system; anything else is refused. */
export const openWithSystem = (path: string) => invoke<null>('plugin:shell|open', { path });

export const relaunch = () => invoke<null>('plugin:process|restart');

export const getName = () => invoke<string>('plugin:app|name');
export const getVersion = () => invoke<string>('plugin:app|version');
export const getIdentifier = () => invoke<string>('plugin:app|identifier');
