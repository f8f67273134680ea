// Class names for every view: clsx's joining rules, then tailwind-merge so that
// of two utilities for the same property the later one wins.
import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

export type { ClassValue };

export function mergeClassNames(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
