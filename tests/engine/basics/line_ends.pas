var s: string;begin  s := 'one'; // a comment up to the CR  Write(s);
  Write('two'); // CR LF
  Write('three'); // LF
end.
// expect: one
// expect: two
// expect: three
