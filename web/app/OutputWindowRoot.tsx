// An output window's root: a dark, margin-less black document holding the
// output page.
import { useEffect } from 'react';

import { OutputWindowApp } from '../output/OutputWindowApp';

export function OutputWindowRoot() {
  useEffect(() => {
    document.documentElement.className = 'theme-dark font-scale-md';
    document.body.style.background = '#000';
    document.body.style.margin = '0';
    document.body.style.overflow = 'hidden';
  }, []);
  return <OutputWindowApp />;
}
