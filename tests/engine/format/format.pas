begin
  Write(Format('%d items', [5]));
  Write(Format('[%5d|%-5d|%.3d]', [42, 42, 7]));
  Write(Format('%s and %s', ['one', 'two']));
  Write(Format('%x %.4x %u', [255, 255, -1]));
  Write(Format('%f %.1f %.0f', [3.14159, 2.25, 2.5]));
  Write(Format('%e', [1234.5]));
  Write(Format('%g %g', [0.5, 1e20]));
  Write(Format('%n', [1234567.891]));
  Write(Format('%m', [1234.5]));
  Write(Format('%1:s %0:s', ['a', 'b']));
  Write(Format('%*d|%.*f', [4, 7, 1, 1.25]));
  Write(Format('100%%', []));
  Write(Format('%s', ['x']) + Format('%s', [Chr(65)]));
  Write(IntToHex(255, 4) + ' ' + IntToHex(-1, 2) + ' ' + IntToHex(0, 1));
  try
    Write(Format('%d', ['text']));
  except
    on E: Exception do Write(E.Message);
  end;
  try
    Write(Format('%d %d', [1]));
  except
    on E: Exception do Write(E.Message);
  end;
end.
// expect: 5 items
// expect: [   42|42   |007]
// expect: one and two
// expect: FF 00FF 4294967295
// expect: 3.14 2.3 3
// expect: 1.23450000000000E+003
// expect: 0.5 1E20
// expect: 1,234,567.89
// expect: $1,234.50
// expect: b a
// expect:    7|1.3
// expect: 100%
// expect: xA
// expect: 00FF FFFFFFFF 0
// expect: Format '%d' invalid or incompatible with argument
// expect: Format '%d %d' invalid or incompatible with argument
