// The page's role switch: an output window or the operator window.
import { MainWindowRoot } from './MainWindowRoot';
import { OutputWindowRoot } from './OutputWindowRoot';
import { isOutputWindow } from './windowRole';

export function AppRoot({ outputWindow = isOutputWindow }: { outputWindow?: boolean }) {
  return outputWindow ? <OutputWindowRoot /> : <MainWindowRoot />;
}
