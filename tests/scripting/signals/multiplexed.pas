// A multiplexor selects which signals a frame carries; a frame too short
// for a signal leaves it out. Reading an absent signal is a runtime error
// that says why, and the script can catch it.
// frame: 200 2 01 03
// frame: 200 2 02 50
// frame: 100 1 10
procedure Show(const msg: TScriptMsg; const what: string);
begin
  try
    Write(what + ' = ' + FloatToStr(GetSignal(msg, what)));
  except
    on E: Exception do Write(E.Message);
  end;
end;

procedure OnMessage(msg: TScriptMsg);
begin
  if msg.id = $200 then
  begin
    Write('mode ' + FloatToStr(GetSignal(msg, 'Mode')) + ' gear ' + BoolToStr(HasSignal(msg, 'Gear'), True)
      + ' brightness ' + BoolToStr(HasSignal(msg, 'Brightness'), True));
    Show(msg, 'Gear');
    Show(msg, 'Brightness');
  end
  else
  begin
    Write('speed ' + BoolToStr(HasSignal(msg, 'EngineSpeed'), True));
    Show(msg, 'EngineSpeed');
  end;
end;
// expect: mode 1 gear True brightness False
// expect: Gear = 3
// expect: GetSignal: signal 'Brightness' is not in this frame of message 'GearCommand' (its multiplexor selects other signals)
// expect: mode 2 gear False brightness True
// expect: GetSignal: signal 'Gear' is not in this frame of message 'GearCommand' (its multiplexor selects other signals)
// expect: Brightness = 80
// expect: speed False
// expect: GetSignal: signal 'EngineSpeed' is not in this frame of message 'EngineData' (the frame has 1 byte, the signal needs 2)
