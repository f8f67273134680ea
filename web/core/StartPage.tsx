import { useEffect, useState } from 'react';

import { invoke } from './bridge';

// The first page of the operator window until the application shell lands:
// the program's name, and one native answer to show the bridge works.
export function StartPage() {
  const [platform, setPlatform] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    invoke<string>('platform_info').then(
      (answer) => live && setPlatform(answer),
      () => live && setPlatform(null),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-4">
      <h1 className="text-5xl font-bold">تافلمو</h1>
      <p className="text-lg opacity-70">Tavelmo</p>
      <p className="text-sm opacity-50" dir="ltr" data-testid="platform">
        {platform ?? '…'}
      </p>
    </main>
  );
}
