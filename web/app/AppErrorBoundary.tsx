// Catches errors thrown while rendering anything below it and shows the crash
// screen in place of the whole tree. In the operator window it also asks, once
// per page, whether the web content crashed in an earlier run, and shows that
// crash the same way.
import { Component, type ErrorInfo, type ReactNode } from 'react';

import { invoke } from '../platform/bridge';
import { recordError } from '../support/errorRecorder';
import { CrashScreen } from './CrashScreen';
import { isOutputWindow } from './windowRole';

interface Props {
  children: ReactNode;
  /** Whether this page is an output window (defaults to the page's own role). */
  outputWindow?: boolean;
}

interface State {
  error: Error | null;
}

let rendererCrashAsked = false;

/** Tests start each page afresh. */
export function resetRendererCrashQuestionForTests(): void {
  rendererCrashAsked = false;
}

async function takeRendererCrash(): Promise<string | null> {
  try {
    const answer = await invoke<unknown>('take_renderer_crash');
    return typeof answer === 'string' && answer !== '' ? answer : null;
  } catch {
    return null;
  }
}

export class AppErrorBoundary extends Component<Props, State> {
  state: State = { error: null };
  private mounted = false;

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidMount(): void {
    this.mounted = true;
    const outputWindow = this.props.outputWindow ?? isOutputWindow;
    if (outputWindow || rendererCrashAsked) return;
    rendererCrashAsked = true;
    void takeRendererCrash().then((text) => {
      if (text === null) return;
      const error = new Error(text);
      recordError(error, 'renderer-crash');
      if (this.mounted && this.state.error === null) this.setState({ error });
    });
  }

  componentWillUnmount(): void {
    this.mounted = false;
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('React error:', error, info.componentStack);
    recordError(error);
  }

  render(): ReactNode {
    return this.state.error ? <CrashScreen error={this.state.error} /> : this.props.children;
  }
}
