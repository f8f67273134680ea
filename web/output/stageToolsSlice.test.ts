// @vitest-environment jsdom
import { afterEach, expect, test } from 'vitest';

import { useAppStore } from '../app/store';

afterEach(() => useAppStore.setState(useAppStore.getInitialState(), true));

test('an instruction is stored without its script, its handlers and its unsafe styles; its formatting stays', () => {
  useAppStore
    .getState()
    .setInstructionHtml('<p dir="rtl" align="center"><b>قفوا</b><script>x()</script><img src="x:" onerror="y()"><span style="background:url(http://127.0.0.1:9/t)" onclick="z()">للصلاة</span></p>');
  expect(useAppStore.getState().instructionHtml).toBe('<p dir="rtl" align="center"><b>قفوا</b><span>للصلاة</span></p>');
});
