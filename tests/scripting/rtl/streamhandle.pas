// THandleStream on the file descriptor of a file stream: both move the one
// file position, and freeing the handle stream leaves the descriptor open.
var F: TFileStream; H: THandleStream; i: Integer;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
end;

begin
  F := TFileStream.Create('shared.txt', fmCreate);
  H := THandleStream.Create(F.Handle);
  if (H.Handle = F.Handle) and (H.Handle > 2) and (H is TStream) and not (H is TFileStream) then
    Write(H.ClassName + ' on the file''s descriptor');
  H.WriteString('abc');
  Write(IntToStr(F.Position) + ' ' + IntToStr(F.Size));
  F.Position := 1;
  Write(H.ReadString(5) + ' ' + IntToStr(H.Position));
  H.Size := 2;
  Write(IntToStr(F.Size) + ' ' + IntToStr(F.Position));
  H.Free;
  F.WriteString('d');
  F.Position := 0;
  Write(F.ReadString(10));
  F.Free;

  // a descriptor that is not open: nothing moves, and the position is an error
  H := THandleStream.Create(-1);
  try
    i := 7;
    Write(IntToStr(H.Read(i, 4)) + ' ' + IntToStr(H.Write(i, 4)) + ' ' + IntToStr(i));
    try H.ReadBuffer(i, 4); except on E: Exception do Fails('read', E); end;
    try Write(IntToStr(H.Position)); except on E: Exception do Fails('position', E); end;
    try H.Size := 1; except on E: Exception do Fails('size', E); end;
  finally
    H.Free;
  end;
  H.ReadBuffer(i, 4);
end.
// expect: THandleStream on the file's descriptor
// expect: 3 3
// expect: bc 3
// expect: 2 2
// expect: abd
// expect: 0 0 7
// expect: read: EReadError: Stream read error
// expect: position: EStreamError: Stream seek error. Bad file descriptor
// expect: size: EStreamError: Cannot set the stream size. Bad file descriptor
// expect runtime error: Access to a freed object
