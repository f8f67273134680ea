import { afterEach, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock } from '../platform/bridgeMock';
import { installOutputTeardown } from './pageStart';

afterEach(() => setBridgeTransport(null));

test('an output page is emptied only at the word of the operator window or the native side', async () => {
  const bridge = createBridgeMock(() => null, 'output-pr-main');
  setBridgeTransport(bridge);
  const root = { unmount: vi.fn() };
  await installOutputTeardown(root);

  for (const source of ['output-pr-other', 'pptx-worker', 'output-pr-main']) bridge.fire('output-teardown', null, source);
  expect(root.unmount).not.toHaveBeenCalled();

  bridge.fire('output-teardown', null, 'main');
  expect(root.unmount).toHaveBeenCalledTimes(1);
  bridge.fire('output-teardown', null, 'native');
  expect(root.unmount).toHaveBeenCalledTimes(2);
});
