// The PNG reader the dialog tests use to decode the QR image; it ships no types.
declare module 'pngjs' {
  export const PNG: { sync: { read(data: Buffer): { width: number; height: number; data: Buffer } } };
}
