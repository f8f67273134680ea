// The title-bar form follows the operating system the native side reports,
// not the web view's user-agent text.
import { useEffect, useState } from 'react';

import { invoke } from './bridge';

export type TitleBarForm = 'mac' | 'windows' | 'none';

export function titleBarForm(platformInfo: string | null): TitleBarForm {
  const text = (platformInfo ?? '').toLowerCase();
  if (text.startsWith('macos') || text.startsWith('darwin')) return 'mac';
  if (text.startsWith('windows')) return 'windows';
  return 'none';
}

let known: Promise<string | null> | null = null;

function platformInfo(): Promise<string | null> {
  known ??= invoke<string>('platform_info').then(
    (answer) => (typeof answer === 'string' ? answer : null),
    () => null,
  );
  return known;
}

export function useTitleBarForm(): TitleBarForm {
  const [form, setForm] = useState<TitleBarForm>('none');
  useEffect(() => {
    let live = true;
    void platformInfo().then((info) => live && setForm(titleBarForm(info)));
    return () => {
      live = false;
    };
  }, []);
  return form;
}
